// The dump in colour, for a person reading it on a terminal: the same text as the plain
// dump, with each byte's digit pair and character in the colour of its class. Only a
// terminal gets it; a file or a pipe gets the plain dump, unchanged and at its speed.
#pragma once

#include "file_dump.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A byte's class, which chooses its colour.
enum class ByteClass {
    zero,             // 00: grey
    printable,        // 21 to 7E, the printable ASCII characters: cyan
    space_or_control, // 01 to 20 and 7F, blanks and control characters: green
    other,            // 80 to FF: yellow
};

ByteClass byte_class(uint8_t b);

// The sequence that starts the class's colour on a terminal (ECMA-48 SGR).
const char* byte_class_colour(ByteClass c);

// The sequence that ends a colour: after a row's last pair and after its last character.
inline constexpr char colour_end[] = "\x1b[0m";

// Whether the dump is coloured: standard output is a terminal and NO_COLOR is not set,
// or empty.
bool dump_in_colour();

// Appends to out the block text of len bytes (as dump_sector made it for the 256 bytes
// at block, utf8 choosing its character column) with the colours put in: the column
// line and the offsets as they are; in each row the pairs, then the characters, each run
// of one class after the sequence of its colour, and colour_end after the last of them.
void colour_block_text(const uint8_t* block, const char* text, size_t len, bool utf8,
                       std::string& out);

// dump_file for a terminal: the header as it is and every block coloured, made and
// written by one thread; the same errors where reading or writing fails.
DumpEnd dump_file_coloured(int fd, const char* name);
