// A terminal shows text far slower than the plain dump makes it, so the colours are put
// into the plain builder's text afterwards instead of into builders of their own: the
// text between the colours is the plain dump's by construction.
#include "dump_colour.h"

#include "cp437_terminal.h"
#include "dump_layout.h"
#include "file_io.h"
#include "no_colour.h"

#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t row_bytes = 16;
constexpr size_t block_rows = 16;
constexpr size_t pairs_len = 3 * row_bytes; // "XX " for each byte
constexpr size_t read_size = 1 << 16;
constexpr size_t flush_size = 1 << 16; // a terminal takes little at a time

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

// The sequence that starts the class's colour on a terminal.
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

// Appends the 16 pieces of a row at p, piece i the text of byte row[i] (its pair, or its
// character), each run of one class after its colour, and the colour ended after the
// last. Returns the end of the text taken.
const char* put_coloured_pieces(const uint8_t* row, const char* p, bool pairs, bool utf8,
                                std::string& out) {
    int shown = -1; // the class whose colour is on
    for (size_t i = 0; i < row_bytes; ++i) {
        const ByteClass c = byte_class(row[i]);
        if (static_cast<int>(c) != shown) {
            out += byte_class_colour(c);
            shown = static_cast<int>(c);
        }
        // A pair's blank goes with it, but the last one's stays outside the colour.
        const size_t n = pairs ? (i + 1 < row_bytes ? 3 : 2)
                               : (utf8 ? utf8_length(static_cast<uint8_t>(*p)) : 1);
        out.append(p, n);
        p += n;
    }
    out += colour_end;
    return p;
}

// Appends one coloured row of text (the row of the 16 bytes at row) and returns the
// end of the text taken, past its line feed.
const char* put_coloured_row(const uint8_t* row, const char* text, bool utf8, std::string& out) {
    const char* pairs = static_cast<const char*>(memchr(text, ' ', 24)) + 2; // past the offset
    out.append(text, static_cast<size_t>(pairs - text));
    const char* p = put_coloured_pieces(row, pairs, true, utf8, out);
    out.append("  ", 2); // the last pair's blank and the gap before the characters
    p = put_coloured_pieces(row, pairs + pairs_len + 1, false, utf8, out);
    out += '\n';
    return p + 1;
}

} // namespace

bool dump_in_colour() {
    return isatty(STDOUT_FILENO) && !colours_refused();
}

void colour_block_text(const uint8_t* block, const char* text, size_t len, bool utf8,
                       std::string& out) {
    const char* end = text + len;
    const size_t head = dump_column_line.size() + 2; // the column line and its empty line
    out.append(text, head);
    const char* p = text + head;
    for (size_t r = 0; r < block_rows; ++r)
        p = put_coloured_row(block + r * row_bytes, p, utf8, out);
    out.append(p, static_cast<size_t>(end - p)); // the empty line after the rows
}

DumpEnd dump_file_coloured(int fd, const char* name) {
    DumpEnd end{};
    const bool utf8 = cp437_utf8_locale;
    std::string out = dump_header(name, file_length(fd));
    auto in = std::make_unique<uint8_t[]>(read_size);
    auto text = std::make_unique<char[]>(dump_block_text_max);
    for (uint64_t offset = 0; end.write_errno == 0;) {
        int error = 0;
        const size_t got = read_at(fd, offset, in.get(), read_size, &error);
        // Whole blocks, and a short last one filled up with zeros; a block that an error
        // cut short is not shown.
        size_t shown = got / dump_block_size * dump_block_size;
        if (shown < got && error == 0) {
            memset(in.get() + got, 0, shown + dump_block_size - got);
            shown += dump_block_size;
        }
        for (size_t i = 0; i < shown && end.write_errno == 0; i += dump_block_size) {
            const size_t len = dump_sector(in.get() + i, offset + i, utf8, text.get());
            colour_block_text(in.get() + i, text.get(), len, utf8, out);
            if (out.size() >= flush_size) {
                end.write_errno = write_all(STDOUT_FILENO, out.data(), out.size());
                out.clear();
            }
        }
        if (error != 0) {
            end.read_errno = error;
            end.failed_at = offset + got;
        }
        offset += got;
        if (got < read_size) break;
    }
    if (end.write_errno == 0) end.write_errno = write_all(STDOUT_FILENO, out.data(), out.size());
    return end;
}
