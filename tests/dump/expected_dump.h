// What a dump must look like, built straight from its layout with printf and a
// hand-written table of the CP437 glyphs, so that the tests never ask the dump's own
// formatter what it should have written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "OFFSET  00 01 ... 0F  0123456789ABCDEF", a line feed and an empty line.
extern const char expected_column_header[];

// "File: NAME    Size: XXh Bytes" and an empty line.
std::string expected_header(const std::string& name, uint64_t size);

// The character column's text for byte b: '.' for 00 to 1F and FF, else the byte
// itself (raw) or the UTF-8 of its CP437 glyph.
std::string expected_char(uint8_t b, bool utf8);

// One line: offset (at least six digits), two blanks, 16 "XX " pairs, a blank, the
// 16 characters, a line feed.
std::string expected_row(uint64_t offset, const uint8_t* bytes, bool utf8);

// The blocks for data whose first byte lies at offset start: per 256 bytes the column
// header, 16 rows and an empty line, a short last block filled up with zeros.
std::string expected_blocks(const std::vector<uint8_t>& data, uint64_t start, bool utf8);

// The whole dump of a file: its header line and its blocks.
std::string expected_dump(const std::string& name, const std::vector<uint8_t>& data, bool utf8);

// 0, 1, 2, ..., 255: every byte value once.
std::vector<uint8_t> every_byte();
