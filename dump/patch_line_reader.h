// Patch mode's reader: one line of a hex dump, as quillmor d or xxd writes it, turned
// into the bytes it gives and the file offset of the first. It knows the two layouts and
// nothing of files: it neither reads nor writes, and it tells a bad line by a phrase
// that patch mode's run (dump_report) puts into its message.
//
// The layout is told by what follows a line's offset: two blanks for a row of our own
// dump (exactly 16 bytes as "XX " pairs), a colon for xxd's (groups of an even number of
// hex digits, separated by single blanks). Whatever follows the hex digits after two
// blanks is the character column and is never read for bytes, even where it looks like
// hex. It only tells xxd's other layouts apart from the plain one: binary digits (-b) and
// little-endian groups (-e), whose digits would give other bytes if read as hex, are
// refused where xxd's character column shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest line read, in bytes without its line feed: room for a File: line with a
// long path, and for xxd's widest rows.
constexpr size_t dump_line_max = 8192;

// What one line of a dump says.
enum class DumpLineKind {
    ignored,    // empty or blank, or our column header
    size,       // our File: line, giving the length of the file that was dumped
    bytes,      // a row: count bytes at offset
    zero_block, // the line "*" of our own dump (-a): the block after the one before, all zeros
    malformed,  // none of these; reason says why
};

struct DumpLine {
    DumpLineKind kind;
    uint64_t offset;         // bytes: the file offset of the row's first byte
    uint64_t size;           // size: the file length the File: line gives, in bytes
    size_t count;            // bytes: how many bytes the row gives (stored in the caller's buffer)
    const char* reason;      // malformed: why, a phrase without a capital or a full stop
    bool decimal;            // bytes: the offset's digits are all decimal ones
    uint64_t decimal_offset; // bytes, with decimal: those digits read as a decimal number
    bool ours = false;       // bytes: a row in the layout of our own dump, not xxd's
};

// Reads one line (without its line feed; a carriage return at its end is dropped). The
// row's bytes go to bytes, which needs room for line.size() / 2 of them.
DumpLine read_dump_line(std::string_view line, uint8_t* bytes);
