// The dump in colour, for a person reading it on a terminal: the same text as the plain
// dump, with each byte's digit pair and character in the colour of its class. The
// colours are put into the plain formatter's text afterwards, so that the text between
// them is the plain dump's by construction.
#pragma once

#include "dump_text.h"

#include <cstddef>
#include <cstdint>

// The most text colour_block_text makes of one block: the plain block and, on each of
// its 16 rows, a colour for each of the 16 pairs and 16 characters and two ends.
constexpr size_t colour_block_text_max = dump_block_text_max + 16 * 2 * (16 * 5 + 4);

// Writes to out (room for colour_block_text_max) the block text of len bytes (as
// dump_sector made it for the 256 bytes at block, utf8 choosing its character column)
// with the colours put in: the column line and the offsets as they are; in each row the
// pairs, then the characters, each run of one class after the sequence of its colour
// (ECMA-48 SGR: 00 grey, 21 to 7E cyan, 01 to 20 and 7F green, 80 to FF yellow), and
// the colour ended after the last of them. Returns the length written.
size_t colour_block_text(const uint8_t* block, const char* text, size_t len, bool utf8, char* out);

// When the dump is coloured: as --color says, auto by default.
enum class ColourChoice {
    automatic, // on a terminal whose description has colours, unless NO_COLOR is set
    always,
    never,
};

// The choice a --color word names ("auto", "always", "never"); false for any other.
bool parse_colour_choice(const char* word, ColourChoice* choice);

// Whether the dump to standard output is coloured under choice: automatic colours a
// terminal whose description (TERM) has colours, when NO_COLOR is not set, or empty.
bool dump_in_colour(ColourChoice choice);
