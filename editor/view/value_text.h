// The value inspector's text: the bytes at one offset read as numbers of every width,
// in one of the inspector's views. A pure formatter; it knows nothing of the screen,
// the file or the cursor, and is handed only the bytes that exist.
#pragma once

#include <cstddef>
#include <cstdint>

// What F4 steps through, off first: for little-endian, then big-endian byte order, the
// 8- and 16-bit integers, the 32-bit integers, the 64-bit integers, and the IEEE floats;
// then the field of the template that holds the byte (field_row.h) and the instruction that
// begins at the byte (instruction_text.h). Each number view fits
// one row after the offset, so no view is cut.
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
    inspector_fields, // the field of the template under the cursor (field_row.h)
    inspector_code,
    inspector_view_count
};

constexpr size_t inspector_width = 80; // the text never needs more than one screen row

// Writes into out, NUL-ended, the view's text for the byte at offset, with the values
// read from bytes[0..n): a value needs as many bytes as it is wide, and one whose bytes
// do not all exist (the file ends first) is left out, so near the end there are fewer.
// The text begins with the offset, in hex and decimal ("@0001F3h = 499"); a field that
// would pass the row's end (only beside an offset of more than 8 hex digits) is left out
// whole. Returns the text's length; inspector_off and the instruction view give the empty
// text.
size_t format_inspector(uint8_t view, uint64_t offset, const uint8_t* bytes, size_t n,
                        char out[inspector_width + 1]);

// How a number under the cursor is read as a file offset (Alt-G): in the width and byte
// order of the number view on show (its widest integer but one: u16 for the 8- and
// 16-bit view, else u32 or u64), and as a u32 in little-endian order for every other view
// and with the inspector off.
struct OffsetReading {
    uint8_t width;    // bytes: 2, 4 or 8
    bool big_endian;  // the most significant byte first
    const char* name; // "u32 LE"
};
OffsetReading offset_reading(uint8_t view);

// The n bytes (at most 8) at bytes as one unsigned number in the byte order given.
uint64_t read_value(const uint8_t* bytes, size_t n, bool big_endian);
