// The dump's text: the header line and the blocks, made from bytes alone. Pure functions
// below both ways the dump is written (plain and in colour); they read nothing and write
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t dump_block_size = 256; // bytes shown by one block of the dump: 16 rows of 16

// Room dump_sector needs for one block: the column header and its empty line, 16 rows
// with offsets of up to 16 digits and three UTF-8 bytes per character, the closing empty
// line, and slack for the wide stores the formatter makes past its end.
constexpr size_t dump_block_slack = 16;
constexpr size_t dump_block_text_max = 75 + 16 * (16 + 2 + 48 + 1 + 48 + 1) + 1 + dump_block_slack;

// The line "File: NAME    Size: XXh Bytes" and an empty line; name as given (the caller
// makes it safe to show), size in upper-case hex without leading zeros.
std::string dump_header(const char* name, uint64_t size);

// The line above a block's rows and the empty line after it, at p; returns their end.
char* put_column_line(char* p);

// Writes one dump block for the 256 bytes at block, the first of which lies at file
// offset offset (a multiple of 256), into out (room for dump_block_text_max); returns
// the number of bytes of text. utf8 chooses the character column: the CP437 glyphs as
// UTF-8, or the raw bytes.
size_t dump_sector(const uint8_t* block, uint64_t offset, bool utf8, char* out);

// dump_sector for 256 zero bytes, from rows made once: the same text in both columns.
size_t dump_zero_sector(uint64_t offset, char* out);

// For the tests and the fuzzers only, which compare the dump with it: the program never
// calls it (its blocks come from dump_mode's one block function). The plain blocks for
// len bytes of data whose first byte lies at offset start (a multiple of 256); a short
// last block is filled up with zeros. No header.
std::string dump_blocks(const uint8_t* data, size_t len, uint64_t start, bool utf8);
