// The formatting of fields' values; the decoding of UTF-8 is the one common/ has.
#include "field_text.h"

#include "cp437_utf8.h"
#include "hex_digits.h"

#include <cstdio>
#include <cstring>

namespace {

// Upper-case hex without leading zeros, so 2048 gives 800h and 0 gives 0h; sixteen digits, the h
// and the closing zero fit in s.
std::string hex_of(uint64_t v) {
    char s[24];
    snprintf(s, sizeof s, "%llXh", static_cast<unsigned long long>(v));
    return s;
}

// The value's range picks the length; six bits go into each byte after the first. U+00E9 gives C0h
// | 3 and 80h | 29h, so C3 A9. Nothing is checked here: safe_text escapes lone UTF-16 surrogates
// before they come this far.
void put_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

void put_escape(std::string& out, const char* form, unsigned v) {
    char s[12];
    snprintf(s, sizeof s, form, v);
    out += s;
}

// One character, escaped where it is not a printable one.
void put_char(std::string& out, char32_t u) {
    // Escaped so that a quote in the file does not look like the end of the quoted value, nor a
    // backslash like the start of an escape.
    if (u == '"' || u == '\\') {
        out += '\\';
        out += static_cast<char>(u);
    } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
        // Control codes, DEL and 80h to 9Fh are shown as numbers, as a terminal could act on them;
        // all are below A0h, so two digits do.
        put_escape(out, "\\x%02X", static_cast<unsigned>(u));
    } else {
        put_utf8(out, u);
    }
}

} // namespace

// Builds the number from its lowest byte up, taking b from the far end when big: 12 34 gives 34h |
// 12h << 8 = 1234h.
int64_t number_from_bytes(const uint8_t* b, int width, bool big, bool is_signed) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(b[big ? width - 1 - i : i]) << (8 * i);
    // Fills the bits above the field with ones when its top bit is set: one byte FFh becomes -1.
    // Eight bytes have nothing to fill, and a shift by 64 would be undefined.
    if (is_signed && width < 8 && (v >> (8 * width - 1)) != 0)
        v |= ~((uint64_t{1} << (8 * width)) - 1);
    return static_cast<int64_t>(v);
}

std::string integer_text(int64_t value, bool is_signed, int width) {
    const uint64_t mask = width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    // Cutting to the field's own bytes keeps a negative number's hex short: -1 in two bytes gives
    // "-1 (FFFFh)", not sixteen digits.
    const uint64_t bits = static_cast<uint64_t>(value) & mask;
    char s[32];
    if (is_signed)
        snprintf(s, sizeof s, "%lld", static_cast<long long>(value));
    else
        snprintf(s, sizeof s, "%llu", static_cast<unsigned long long>(bits));
    return std::string(s) + " (" + hex_of(bits) + ")";
}

std::string safe_text(const uint8_t* b, size_t n, const std::string& encoding) {
    std::string out;
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE") {
        const bool le = encoding == "UTF-16LE";
        // Takes whole two-byte units; an odd last byte is left for the escape after the loop.
        for (size_t i = 0; i + 1 < n; i += 2) {
            char32_t u = le ? (b[i] | b[i + 1] << 8) : (b[i] << 8 | b[i + 1]);
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
                const char32_t lo = le ? (b[i + 2] | b[i + 3] << 8) : (b[i + 2] << 8 | b[i + 3]);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    // Joins a surrogate pair, ten bits from each half: D83Dh DE00h gives 10000h +
                    // F400h + 200h = 1F600h. The extra step of 2 below passes the second half.
                    put_char(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // A surrogate without its partner is no character and has no UTF-8 form, so its unit
            // is shown as a number.
            if (u >= 0xD800 && u < 0xE000)
                put_escape(out, "\\u%04X", static_cast<unsigned>(u));
            else
                put_char(out, u);
        }
        if (n % 2 != 0) put_escape(out, "\\x%02X", b[n - 1]);
        return out;
    }
    for (size_t i = 0; i < n;) {
        const uint8_t c = b[i];
        if (c < 0x80) {
            put_char(out, c);
            ++i;
        } else if (encoding == "UTF-8") {
            // decode_utf8 stops at a NUL; the string given here ends at n.
            unsigned char buf[5] = {};
            // Four bytes are the longest UTF-8 character, so buf's fifth stays zero and ends the
            // string.
            const size_t take = n - i < 4 ? n - i : 4;
            memcpy(buf, b + i, take);
            char32_t u;
            const int len = decode_utf8(buf, &u);
            if (len > 0) {
                put_char(out, u);
                i += static_cast<size_t>(len);
            } else {
                // Only one byte is given up, so that a good character right after a bad byte is
                // still decoded.
                put_escape(out, "\\x%02X", c);
                ++i;
            }
        } else if (encoding == "CP437") {
            put_utf8(out, cp437_unicode[c]);
            ++i;
        } else if (encoding == "ISO-8859-1") {
            // Each byte is its own code point in this encoding; put_char still escapes 80h to 9Fh.
            put_char(out, c);
            ++i;
        } else {
            put_escape(out, "\\x%02X", c);
            ++i;
        }
    }
    return out;
}

std::string guid_text(const uint8_t* b) {
    // The places in b of the bytes in printing order: 01 02 03 04 at the start is printed as
    // 04030201, while the last eight stay as they are.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex_digit_chars[b[order[i]] >> 4];
        out += hex_digit_chars[b[order[i]] & 15];
    }
    return out;
}

bool is_guid_field(const FieldDef& f, uint64_t size) {
    if (f.kind != FieldKind::bytes || size != 16) return false;
    const std::string& id = f.id;
    auto ends = [&](const char* tail) {
        const size_t t = strlen(tail);
        // The length test comes first, as the subtraction would wrap for an id shorter than the
        // tail.
        return id.size() >= t && id.compare(id.size() - t, t, tail) == 0;
    };
    return id == "guid" || ends("_guid") || ends("_uuid");
}

std::string field_value_text(const FieldDef& f, bool big_endian, const uint8_t* b, size_t n,
                             uint64_t whole) {
    switch (f.kind) {
    case FieldKind::unsigned_int:
    case FieldKind::signed_int: {
        // A number cut off by the end of the file is shown as "?" rather than made from part of
        // its bytes.
        if (n < static_cast<size_t>(f.width)) return "?";
        const int64_t value =
            number_from_bytes(b, f.width, big_endian, f.kind == FieldKind::signed_int);
        std::string t = integer_text(value, f.kind == FieldKind::signed_int, f.width);
        if (f.enum_def) {
            auto it = f.enum_def->names.find(value);
            if (it != f.enum_def->names.end()) t += " " + it->second;
        }
        return t;
    }
    case FieldKind::float_num: {
        if (n < static_cast<size_t>(f.width)) return "?";
        const uint64_t v = static_cast<uint64_t>(number_from_bytes(b, f.width, big_endian, false));
        char s[40];
        if (f.width == 4) {
            const uint32_t w = static_cast<uint32_t>(v);
            float x;
            memcpy(&x, &w, 4);
            snprintf(s, sizeof s, "%g", static_cast<double>(x));
        } else {
            double x;
            memcpy(&x, &v, 8);
            snprintf(s, sizeof s, "%g", x);
        }
        return s;
    }
    case FieldKind::str:
    case FieldKind::strz: {
        // A strz ends at its zero; a UTF-16 str at its first zero unit, the padding after.
        size_t len = n;
        if (f.encoding.rfind("UTF-16", 0) == 0) {
            // Steps by whole units, so that in 41 00 00 42 the two zeros, which belong to
            // different units, do not end the text.
            for (size_t i = 0; i + 1 < n; i += 2)
                if (b[i] == 0 && b[i + 1] == 0) {
                    len = i;
                    break;
                }
        } else if (f.kind == FieldKind::strz) {
            for (size_t i = 0; i < n; ++i)
                if (b[i] == 0) {
                    len = i;
                    break;
                }
        }
        // Dots follow only when no end was found in the bytes given and the field has more.
        const bool cut = len == n && whole > n;
        return "\"" + safe_text(b, len, f.encoding) + (cut ? "\"..." : "\"");
    }
    case FieldKind::bytes: {
        // whole decides whether the field is a GUID; n tells whether all 16 bytes could be read.
        if (is_guid_field(f, whole) && n == 16) return guid_text(b);
        std::string out;
        const size_t shown = n < 16 ? n : 16;
        for (size_t i = 0; i < shown; ++i) {
            if (i) out += ' ';
            out += hex_digit_chars[b[i] >> 4];
            out += hex_digit_chars[b[i] & 15];
        }
        if (whole > shown) out += " ...";
        return out;
    }
    case FieldKind::user: break;
    }
    return "";
}
