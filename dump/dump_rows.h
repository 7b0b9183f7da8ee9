// The rows of one dump block: offsets, digit pairs and the character column, put
// together three ways that give the same text: plain table look-ups, SSSE3 shuffles,
// and AVX2 shuffles two rows at a time. The widest the processor has is picked at
// start-up. This layer knows bytes and
// text only; the block's header, reading and writing are the dump's.
#pragma once

#include <cstddef>
#include <cstdint>

// The ways the rows can be made, narrowest first.
enum class RowBuilder { plain, ssse3, avx2 };

// Writes the 16 rows for the 256 bytes at block, the first of which lies at file offset
// offset (a multiple of 256), into p and returns the end of the text. utf8 chooses the
// character column: CP437 glyphs as UTF-8, or the raw bytes. Stores may reach 16 bytes
// past the returned end.
char* put_block_rows(const uint8_t* block, uint64_t offset, bool utf8, char* p);

// put_block_rows for 256 zero bytes, which look the same in both character columns:
// a copy of rows made once, the offset put in. Stores nothing past the returned end.
char* put_zero_block_rows(uint64_t offset, char* p);

// The widest builder this processor can run, the one in use from start-up.
RowBuilder widest_row_builder();

// The builder's name: "plain", "ssse3" or "avx2".
const char* row_builder_name(RowBuilder how);

// Makes the rows the given way from now on, when the processor can; returns whether
// it now does.
bool use_row_builder(RowBuilder how);
