// Dump mode: the whole file as a hex dump on standard output, no screen, no keyboard.
// The formatters below only make text; dump_file reads and writes, and tells how it
// ended; the program's entry chooses the messages and the exit status.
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

// The line "File: NAME    Size: XXh Bytes" and an empty line; name as typed, size in
// upper-case hex without leading zeros.
std::string dump_header(const char* name, uint64_t size);

// Writes one dump block for the 256 bytes at block, the first of which lies at file
// offset offset (a multiple of 256), into out (room for dump_block_text_max); returns
// the number of bytes of text. utf8 chooses the character column: the CP437 glyphs as
// UTF-8, or the raw bytes.
size_t dump_sector(const uint8_t* block, uint64_t offset, bool utf8, char* out);

// The blocks for len bytes of data whose first byte lies at offset start (a multiple of
// 256); a short last block is filled up with zeros. No header.
std::string dump_blocks(const uint8_t* data, size_t len, uint64_t start, bool utf8);

// How a dump ended: both errors 0 when the whole file went out.
struct DumpEnd {
    int write_errno;    // the error that stopped writing (EPIPE: the reader went away)
    int read_errno;     // the error that stopped reading
    uint64_t failed_at; // with read_errno, the file offset where reading failed
};

// Writes the header for name and the dump of the open file fd to standard output.
DumpEnd dump_file(int fd, const char* name);
