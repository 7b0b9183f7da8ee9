// A terminal shows text far slower than the plain dump makes it, so the colours are put
// into the plain builder's text afterwards instead of into builders of their own.
#include "dump_colour.h"

#include "dump_layout.h"
#include "no_colour.h"
#include "terminal_description.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t row_bytes = 16;
constexpr size_t block_rows = 16;
constexpr size_t pairs_len = 3 * row_bytes; // "XX " for each byte

// A byte's class, which chooses its colour.
enum class ByteClass {
    zero,             // 00
    printable,        // 21 to 7E, the printable ASCII characters
    space_or_control, // 01 to 20 and 7F, blanks and control characters
    other,            // 80 to FF
};

ByteClass byte_class(uint8_t b) {
    if (b == 0) return ByteClass::zero;
    if (b > 0x20 && b < 0x7F) return ByteClass::printable;
    if (b <= 0x20 || b == 0x7F) return ByteClass::space_or_control;
    return ByteClass::other;
}

// The sequence that starts the class's colour on a terminal; each is five bytes.
const char* byte_class_colour(ByteClass c) {
    switch (c) {
    case ByteClass::zero: return "\x1b[90m";             // grey
    case ByteClass::printable: return "\x1b[36m";        // cyan
    case ByteClass::space_or_control: return "\x1b[32m"; // green
    default: return "\x1b[33m";                          // yellow
    }
}

constexpr char colour_end[] = "\x1b[0m";

// The length of the UTF-8 character whose first byte is lead.
size_t utf8_length(uint8_t lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char* put(char* out, const char* p, size_t n) {
    memcpy(out, p, n);
    return out + n;
}

// Copies the 16 pieces of a row from *p to out, piece i the text of byte row[i] (its
// pair, or its character), each run of one class after its colour, and the colour
// ended after the last. Moves *p past the text taken; returns the end of out.
char* put_coloured_pieces(const uint8_t* row, const char** p, bool pairs, bool utf8, char* out) {
    int shown = -1; // the class whose colour is on
    for (size_t i = 0; i < row_bytes; ++i) {
        const ByteClass c = byte_class(row[i]);
        if (static_cast<int>(c) != shown) {
            out = put(out, byte_class_colour(c), 5);
            shown = static_cast<int>(c);
        }
        // A pair's blank goes with it, but the last one's stays outside the colour.
        const size_t n = pairs ? (i + 1 < row_bytes ? 3 : 2)
                               : (utf8 ? utf8_length(static_cast<uint8_t>(**p)) : 1);
        out = put(out, *p, n);
        *p += n;
    }
    return put(out, colour_end, sizeof colour_end - 1);
}

// Copies one coloured row of text (the row of the 16 bytes at row) to out; moves *text
// past its line feed and returns the end of out.
char* put_coloured_row(const uint8_t* row, const char** text, bool utf8, char* out) {
    const char* pairs = static_cast<const char*>(memchr(*text, ' ', 24)) + 2; // past the offset
    out = put(out, *text, static_cast<size_t>(pairs - *text));
    const char* p = pairs;
    out = put_coloured_pieces(row, &p, true, utf8, out);
    out = put(out, "  ", 2); // the last pair's blank and the gap before the characters
    p = pairs + pairs_len + 1;
    out = put_coloured_pieces(row, &p, false, utf8, out);
    *out++ = '\n';
    *text = p + 1;
    return out;
}

} // namespace

size_t colour_block_text(const uint8_t* block, const char* text, size_t len, bool utf8, char* out) {
    const char* end = text + len;
    const size_t head = dump_column_line.size() + 2; // the column line and its empty line
    char* o = put(out, text, head);
    const char* p = text + head;
    for (size_t r = 0; r < block_rows; ++r)
        o = put_coloured_row(block + r * row_bytes, &p, utf8, o);
    o = put(o, p, static_cast<size_t>(end - p)); // the empty line after the rows
    return static_cast<size_t>(o - out);
}

bool parse_colour_choice(const char* word, ColourChoice* choice) {
    if (strcmp(word, "auto") == 0)
        *choice = ColourChoice::automatic;
    else if (strcmp(word, "always") == 0)
        *choice = ColourChoice::always;
    else if (strcmp(word, "never") == 0)
        *choice = ColourChoice::never;
    else
        return false;
    return true;
}

bool dump_in_colour(ColourChoice choice) {
    if (choice != ColourChoice::automatic) return choice == ColourChoice::always;
    return !colours_refused() && terminal_has_colours(STDOUT_FILENO);
}
