// The dump in colour, for a person reading it on a terminal: the same text as the plain
// dump, with each byte's digit pair and character in the colour of its class. Only a
// terminal gets it; a file or a pipe gets the plain dump, unchanged and at its speed.
#pragma once

#include "dump_mode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the dump is coloured: standard output is a terminal and NO_COLOR is not set,
// or empty.
bool dump_in_colour();

// Appends to out the block text of len bytes (as dump_sector made it for the 256 bytes
// at block, utf8 choosing its character column) with the colours put in: the column
// line and the offsets as they are; in each row the pairs, then the characters, each run
// of one class after the sequence of its colour (ECMA-48 SGR: 00 grey, 21 to 7E cyan,
// 01 to 20 and 7F green, 80 to FF yellow), and the colour ended after the last of them.
void colour_block_text(const uint8_t* block, const char* text, size_t len, bool utf8,
                       std::string& out);

// dump_file for a terminal: the header as it is and every block coloured, made and
// written by one thread; the same errors where reading or writing fails.
DumpEnd dump_file_coloured(int fd, const char* name);
