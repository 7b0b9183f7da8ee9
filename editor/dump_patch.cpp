#include "dump_patch.h"

#include "dump_layout.h"

namespace {

constexpr size_t row_bytes = 16; // bytes of a row of our own dump

const char not_a_dump_line[] = "not a line of a hex dump";
const char offset_not_hex[] = "the offset is not a hex number";
const char offset_too_large[] = "the offset does not fit in 64 bits";
const char no_separator[] = "the offset is not followed by a colon or two blanks";
const char bad_pair[] = "a byte is not two hex digits";
const char short_row[] = "the row ends before its 16th byte";
const char long_row[] = "the row's 16 bytes are not followed by two blanks";
const char not_hex[] = "the hex column holds a character that is not a hex digit";
const char odd_digits[] = "a group of hex digits has an odd number of digits";
const char bad_size[] = "the File: line does not end in Size: <hex>h Bytes";

// Each character's value as a hex digit, -1 for the rest: one look-up a character, since
// a dump of a large file is hundreds of megabytes of digits.
struct HexValues {
    int8_t of[256];
};

constexpr HexValues make_hex_values() {
    HexValues t{};
    for (int c = 0; c < 256; ++c) t.of[c] = -1;
    for (int d = 0; d < 10; ++d) t.of['0' + d] = static_cast<int8_t>(d);
    for (int d = 0; d < 6; ++d) {
        t.of['A' + d] = static_cast<int8_t>(10 + d);
        t.of['a' + d] = static_cast<int8_t>(10 + d);
    }
    return t;
}

constexpr HexValues hex_values = make_hex_values();

int hex_value(char c) {
    return hex_values.of[static_cast<unsigned char>(c)];
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

DumpLine malformed(const char* reason) {
    return {DumpLineKind::malformed, 0, 0, 0, reason};
}

// The hex digits at the start of text, at most 64 bits of them; *used the number taken.
// False when there are more.
bool read_hex(std::string_view text, uint64_t* value, size_t* used) {
    uint64_t v = 0;
    size_t n = 0;
    for (; n < text.size() && hex_value(text[n]) >= 0; ++n) {
        if (v >> 60 != 0) return false;
        v = v << 4 | static_cast<uint64_t>(hex_value(text[n]));
    }
    *value = v;
    *used = n;
    return true;
}

// "File: NAME    Size: XXh Bytes": the name may hold anything, so the size is read from
// the line's end.
DumpLine read_file_line(std::string_view line) {
    if (!line.ends_with(dump_size_end)) return malformed(bad_size);
    std::string_view rest = line.substr(0, line.size() - dump_size_end.size());
    size_t digits = 0;
    while (digits < rest.size() && hex_value(rest[rest.size() - 1 - digits]) >= 0) ++digits;
    std::string_view before = rest.substr(0, rest.size() - digits);
    if (digits == 0 || !before.ends_with(dump_size_lead) ||
        before.size() < dump_file_lead.size() + dump_size_lead.size())
        return malformed(bad_size);
    uint64_t size = 0;
    size_t used = 0;
    if (!read_hex(rest.substr(rest.size() - digits), &size, &used)) return malformed(bad_size);
    return {DumpLineKind::size, 0, size, 0, nullptr};
}

// Our row after the offset's two blanks: 16 pairs, each followed by a blank, and one more
// blank before the character column. The line may end after the last pair instead, where
// an editor cut off a character column of blanks.
DumpLine read_our_row(std::string_view hex, uint64_t offset, uint8_t* bytes) {
    for (size_t i = 0; i < row_bytes; ++i) {
        size_t at = 3 * i;
        if (at >= hex.size()) return malformed(short_row);
        if (at + 1 >= hex.size()) return malformed(bad_pair);
        int high = hex_value(hex[at]), low = hex_value(hex[at + 1]);
        if (high < 0 || low < 0) return malformed(bad_pair);
        if (at + 2 < hex.size() && hex[at + 2] != ' ') return malformed(bad_pair);
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    if (hex.size() > 3 * row_bytes && hex[3 * row_bytes] != ' ') return malformed(long_row);
    return {DumpLineKind::bytes, offset, 0, row_bytes, nullptr};
}

// xxd's row after the offset's colon: groups of hex digits separated by single blanks,
// up to two blanks or the end of the line.
DumpLine read_xxd_row(std::string_view hex, uint64_t offset, uint8_t* bytes) {
    size_t at = 0, count = 0;
    if (at < hex.size() && hex[at] == ' ') ++at;
    while (at < hex.size()) {
        if (hex[at] == ' ') break; // the second blank: the character column follows
        size_t digits = 0;
        for (; at < hex.size() && hex[at] != ' '; ++at, ++digits) {
            int v = hex_value(hex[at]);
            if (v < 0) return malformed(not_hex);
            if (digits % 2 == 0)
                bytes[count] = static_cast<uint8_t>(v << 4);
            else
                bytes[count++] |= static_cast<uint8_t>(v);
        }
        if (digits % 2 != 0) return malformed(odd_digits);
        if (at < hex.size()) ++at; // the blank after the group
    }
    return {DumpLineKind::bytes, offset, 0, count, nullptr};
}

} // namespace

DumpLine read_dump_line(std::string_view line, uint8_t* bytes) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    if (first == line.size() || line == dump_column_line)
        return {DumpLineKind::ignored, 0, 0, 0, nullptr};
    if (line.starts_with(dump_file_lead)) return read_file_line(line);
    uint64_t offset = 0;
    size_t digits = 0;
    if (!read_hex(line, &offset, &digits)) return malformed(offset_too_large);
    if (digits == 0) return malformed(not_a_dump_line);
    std::string_view rest = line.substr(digits);
    if (rest.starts_with(':')) return read_xxd_row(rest.substr(1), offset, bytes);
    if (rest.starts_with("  ")) return read_our_row(rest.substr(2), offset, bytes);
    if (rest.empty() || rest[0] == ' ') return malformed(no_separator);
    return malformed(offset_not_hex);
}
