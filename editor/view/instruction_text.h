// The instruction view's text: the instruction that begins at one offset, decoded in one
// of the x86 modes, as the inspector row shows it. A pure formatter; it knows nothing of
// the screen, the file or the cursor, and is handed only the bytes that exist.
#pragma once

#include "value_text.h"

#include <cstddef>
#include <cstdint>

// Writes into out, NUL-ended, the row for the instruction at offset decoded from
// bytes[0..n) in mode: "@000100h BA 09 01  mov dx, 0x109  x86-16", the offset in hex, the
// instruction's bytes, its text, the mode. A byte that starts no instruction shows as
// "db XXh". A text too long for the row is cut, so that the mode still ends it; with no
// bytes (an empty file) the row holds the offset and the mode. Returns the text's length.
size_t format_instruction_row(uint64_t offset, const uint8_t* bytes, size_t n, uint8_t mode,
                              char out[inspector_width + 1]);
