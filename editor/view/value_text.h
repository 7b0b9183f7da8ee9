// The value inspector's text: the bytes at one offset read as numbers of every width,
// in one of the inspector's views. A pure formatter; it knows nothing of the screen,
// the file or the cursor, and is handed only the bytes that exist.
#pragma once

#include <cstddef>
#include <cstdint>

// What F4 steps through, off first: for little-endian, then big-endian byte order, the
// 8- and 16-bit integers, the 32-bit integers, the 64-bit integers, and the IEEE floats.
// Each view fits one row after the offset, so no view is cut.
enum InspectorView : uint8_t {
    inspector_off,
    inspector_le_small,
    inspector_le_32,
    inspector_le_wide,
    inspector_le_float,
    inspector_be_small,
    inspector_be_32,
    inspector_be_wide,
    inspector_be_float,
    inspector_view_count
};

constexpr size_t inspector_width = 80; // the text never needs more than one screen row

// Writes into out, NUL-ended, the view's text for the byte at offset, with the values
// read from bytes[0..n): a value needs as many bytes as it is wide, and one whose bytes
// do not all exist (the file ends first) is left out, so near the end there are fewer.
// The text begins with the offset, in hex and decimal ("@0001F3h = 499"); a field that
// would pass the row's end (only beside an offset of more than 8 hex digits) is left out
// whole. Returns the text's length; inspector_off gives the empty text.
size_t format_inspector(uint8_t view, uint64_t offset, const uint8_t* bytes, size_t n,
                        char out[inspector_width + 1]);
