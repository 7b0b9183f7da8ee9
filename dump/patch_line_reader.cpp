#include "patch_line_reader.h"

#include "dump_layout.h"
#include "hex_digits.h"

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
const char binary_groups[] = "the groups are binary digits, as xxd -b writes them";
const char little_endian[] = "the groups are little-endian, as xxd -e writes them";

// Each character's value as a hex digit, -1 for the rest, by the editor's one rule
// (hex_digits.h) put into a table: one look-up a character, since a dump of a large file
// is hundreds of megabytes of digits.
struct HexValues {
    int8_t of[256];
};

constexpr HexValues make_hex_values() {
    HexValues t{};
    for (int c = 0; c < 256; ++c)
        t.of[c] = static_cast<int8_t>(hex_digit_value(static_cast<unsigned char>(c)));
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
    return {DumpLineKind::malformed, 0, 0, 0, reason, false, 0};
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
    return {DumpLineKind::size, 0, size, 0, nullptr, false, 0};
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
    return {DumpLineKind::bytes, offset, 0, row_bytes, nullptr, false, 0, true};
}

// What xxd shows in its character column for a byte.
char xxd_shown(uint8_t b) {
    return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
}

bool all_blanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// xxd's character column: the last n characters of the line, after blanks only, or empty
// when what follows the groups is not laid out so.
std::string_view xxd_column(std::string_view after, size_t n) {
    if (n == 0 || after.size() < n || !all_blanks(after.substr(0, after.size() - n))) return {};
    return after.substr(after.size() - n);
}

// -b: every group eight binary digits, and the column shows one byte a group.
bool binary_row(std::string_view groups, std::string_view after) {
    size_t n = 0;
    for (size_t at = 0; at < groups.size(); at += 9, ++n)
        if (groups.size() - at < 8 || groups.substr(at, 8).find_first_not_of("01") != groups.npos ||
            (at + 8 < groups.size() && groups[at + 8] != ' '))
            return false;
    std::string_view column = xxd_column(after, n);
    if (column.empty()) return false;
    for (size_t g = 0; g < n; ++g) {
        uint8_t b = 0;
        for (size_t d = 0; d < 8; ++d) b = static_cast<uint8_t>(b << 1 | (groups[9 * g + d] - '0'));
        if (column[g] != xxd_shown(b)) return false;
    }
    return true;
}

// -e's last row: its short group stands right-aligned, after blanks, where the plain
// layout's character column would begin, and the column shows it too.
bool right_aligned_group(std::string_view after, size_t count) {
    if (after.empty() || after[0] != ' ') return false;
    size_t from = after.find_first_not_of(' ');
    if (from == after.npos) return false;
    size_t to = from;
    while (to < after.size() && hex_value(after[to]) >= 0) ++to;
    size_t digits = to - from, n = count + digits / 2;
    return digits > 0 && digits % 2 == 0 && after.size() >= to + 2 + n &&
           all_blanks(after.substr(to, after.size() - n - to));
}

// -e's full rows: the column shows each group's bytes in the reverse order of its digits.
bool reversed_groups(std::string_view groups, std::string_view after, const uint8_t* bytes,
                     size_t count) {
    std::string_view column = xxd_column(after, count);
    if (column.empty()) return false;
    bool as_read = true, reversed = true;
    size_t first = 0; // the byte that begins the group
    for (size_t at = 0; at < groups.size() && first < count;) {
        size_t end = groups.find(' ', at);
        if (end == groups.npos) end = groups.size();
        size_t n = (end - at) / 2;
        for (size_t i = 0; i < n; ++i) {
            as_read = as_read && column[first + i] == xxd_shown(bytes[first + i]);
            reversed = reversed && column[first + i] == xxd_shown(bytes[first + n - 1 - i]);
        }
        if (!reversed) return false; // the plain layout's rows end here, at their first group
        first += n;
        at = end + 1;
    }
    return reversed && !as_read;
}

// The layout of xxd that these groups and what follows them show, when it is not the
// plain one; nullptr for the plain one.
const char* other_xxd_layout(std::string_view groups, std::string_view after, const uint8_t* bytes,
                             size_t count) {
    if (binary_row(groups, after)) return binary_groups;
    if (right_aligned_group(after, count) || reversed_groups(groups, after, bytes, count))
        return little_endian;
    return nullptr;
}

// xxd's row after the offset's colon: groups of hex digits separated by single blanks,
// up to two blanks or the end of the line.
DumpLine read_xxd_row(std::string_view hex, uint64_t offset, uint8_t* bytes) {
    size_t at = 0, count = 0;
    if (at < hex.size() && hex[at] == ' ') ++at;
    const size_t groups_from = at;
    while (at < hex.size()) {
        if (hex[at] == ' ') break; // the second blank: the character column follows
        while (at < hex.size() && hex[at] != ' ') { // a group, two digits at a time
            int high = hex_value(hex[at]);
            if (high < 0) return malformed(not_hex);
            if (at + 1 == hex.size() || hex[at + 1] == ' ') return malformed(odd_digits);
            int low = hex_value(hex[at + 1]);
            if (low < 0) return malformed(not_hex);
            bytes[count++] = static_cast<uint8_t>(high << 4 | low);
            at += 2;
        }
        if (at < hex.size()) ++at; // the blank after the group
    }
    if (at < hex.size()) { // a character column, or what may be one
        size_t groups_end = at > groups_from ? at - 1 : groups_from;
        std::string_view groups = hex.substr(groups_from, groups_end - groups_from);
        if (const char* layout = other_xxd_layout(groups, hex.substr(at + 1), bytes, count))
            return malformed(layout);
    }
    return {DumpLineKind::bytes, offset, 0, count, nullptr, false, 0};
}

// The offset's digits read as a decimal number, where they all are decimal digits.
void read_decimal(std::string_view digits, DumpLine* d) {
    uint64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) return;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    d->decimal = true;
    d->decimal_offset = v;
}

} // namespace

DumpLine read_dump_line(std::string_view line, uint8_t* bytes) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    if (first == line.size() || line == dump_column_line)
        return {DumpLineKind::ignored, 0, 0, 0, nullptr, false, 0};
    if (line.starts_with(dump_file_lead)) return read_file_line(line);
    if (line == dump_zero_block_line) return {DumpLineKind::zero_block, 0, 0, 0, nullptr, false, 0};
    uint64_t offset = 0;
    size_t digits = 0;
    if (!read_hex(line, &offset, &digits)) return malformed(offset_too_large);
    if (digits == 0) return malformed(not_a_dump_line);
    std::string_view rest = line.substr(digits);
    DumpLine d;
    if (rest.starts_with(':'))
        d = read_xxd_row(rest.substr(1), offset, bytes);
    else if (rest.starts_with("  "))
        d = read_our_row(rest.substr(2), offset, bytes);
    else if (rest.empty() || rest[0] == ' ')
        return malformed(no_separator);
    else
        return malformed(offset_not_hex);
    if (d.kind == DumpLineKind::bytes) read_decimal(line.substr(0, digits), &d);
    return d;
}
