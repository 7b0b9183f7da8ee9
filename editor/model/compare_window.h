// The other file of a compare (F8, or --compare on the command line): opened for reading
// only and kept open, its bytes at the window's offset read again with every window, so
// that the window's bytes that differ from them can be shown in an attribute of their own.
#pragma once

#include <cstdint>

// The bytes that differ from the other file: bright white on red on a colour display,
// bright on black on a monochrome one. A byte typed over shows as typed over instead.
constexpr uint8_t attr_differs_colour = 0x4F;
constexpr uint8_t attr_differs_mono = 0x0F;

// Opens path read-only as the file to compare with; false with *reason when it cannot be.
bool open_compare_file(const char* path, const char** reason);

// Reads the other file's bytes at the window's offset; the window's reading calls it.
void read_compare_window(uint64_t offset);

// The attribute of byte k of the window: the compare's when it differs from the other
// file's byte there (one of them past its file's end counts), else normal.
uint16_t compare_attr(int k, uint16_t normal);
