#include "value_text.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

uint64_t read_value(const uint8_t* bytes, size_t n, bool big_endian) {
    uint64_t value = 0;
    for (size_t i = 0; i < n && i < 8; ++i) {
        size_t at = big_endian ? i : n - 1 - i;
        value = value << 8 | bytes[at];
    }
    return value;
}

namespace {

// The row being built; fields are set apart by two blanks.
struct RowText {
    char* out;
    size_t len = 0;

    void append(const char* text, size_t n) {
        memcpy(out + len, text, n);
        len += n;
        out[len] = 0;
    }
    // A field whole, or, when it would pass the row's end, not at all.
    void field(const char* label, const char* value, size_t value_len) {
        size_t label_len = strlen(label);
        if (len + 2 + label_len + 1 + value_len > inspector_width) return;
        if (len > 0) append("  ", 2);
        append(label, label_len);
        append(" ", 1);
        append(value, value_len);
    }
};

// The value of n bytes as two's complement: the top bit of the n-byte number is its sign.
int64_t as_signed(uint64_t value, size_t n) {
    if (n == 8) return static_cast<int64_t>(value);
    uint64_t sign = uint64_t{1} << (8 * n - 1);
    return static_cast<int64_t>((value ^ sign) - sign);
}

template <typename T> void number_field(RowText& row, const char* label, T value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    row.field(label, text, static_cast<size_t>(end - text));
}

// The unsigned and the signed reading of the n bytes, when that many exist.
void integer_fields(RowText& row, const uint8_t* bytes, size_t have, size_t n, bool big,
                    const char* u_label, const char* s_label) {
    if (have < n) return;
    uint64_t value = read_value(bytes, n, big);
    number_field(row, u_label, value);
    number_field(row, s_label, as_signed(value, n));
}

// The floats in their shortest form that reads back as the same value, free of the
// locale's decimal point.
void float_fields(RowText& row, const uint8_t* bytes, size_t have, bool big) {
    if (have >= 4)
        number_field(row, "f32",
                     std::bit_cast<float>(static_cast<uint32_t>(read_value(bytes, 4, big))));
    if (have >= 8) number_field(row, "f64", std::bit_cast<double>(read_value(bytes, 8, big)));
}

// "@0001F3h = 499", the row's first field: the form F1 takes an offset in.
void offset_field(RowText& row, uint64_t offset) {
    char text[64];
    int n = snprintf(text, sizeof text, "@%06llXh = %llu", static_cast<unsigned long long>(offset),
                     static_cast<unsigned long long>(offset));
    row.append(text, static_cast<size_t>(n));
}

} // namespace

size_t format_inspector(uint8_t view, uint64_t offset, const uint8_t* bytes, size_t n,
                        char out[inspector_width + 1]) {
    RowText row{out};
    out[0] = 0;
    if (view == inspector_off || view >= inspector_code) return 0;
    if (n > 8) n = 8;
    bool big = view >= inspector_be_small;
    int kind = (view - inspector_le_small) % 4; // small, 32, wide, float
    offset_field(row, offset);
    row.append(big ? "  BE" : "  LE", 4);
    if (kind == 0) {
        integer_fields(row, bytes, n, 1, big, "u8", "s8");
        integer_fields(row, bytes, n, 2, big, "u16", "s16");
    } else if (kind == 1) {
        integer_fields(row, bytes, n, 4, big, "u32", "s32");
    } else if (kind == 2) {
        integer_fields(row, bytes, n, 8, big, "u64", "s64");
    } else {
        float_fields(row, bytes, n, big);
    }
    return row.len;
}

OffsetReading offset_reading(uint8_t view) {
    static const OffsetReading readings[] = {
        {2, false, "u16 LE"}, {4, false, "u32 LE"}, {8, false, "u64 LE"},
        {2, true, "u16 BE"},  {4, true, "u32 BE"},  {8, true, "u64 BE"},
    };
    switch (view) {
    case inspector_le_small: return readings[0];
    case inspector_le_wide: return readings[2];
    case inspector_be_small: return readings[3];
    case inspector_be_32: return readings[4];
    case inspector_be_wide: return readings[5];
    default: return readings[1];
    }
}
