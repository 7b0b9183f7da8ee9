// The compare with another file: F8 names it (or --compare on the command line), the
// window's bytes that differ from it at the same offset are shown in an attribute of their
// own in both panes, and F9 and Shift-F9 go to the next and the previous difference. The
// other file is opened for reading only and kept open; its bytes are read again with
// every window.
#pragma once

#include <cstdint>

// The bytes that differ from the other file: bright white on red on a colour display,
// bright on black on a monochrome one. A byte typed over shows as typed over instead.
constexpr uint8_t attr_differs_colour = 0x4F;
constexpr uint8_t attr_differs_mono = 0x0F;

void compare_prompt();  // F8: asks for the other file's name and compares with it
void next_difference(); // F9: to the first byte of the next stretch of differing bytes
void prev_difference(); // Shift-F9: to the first byte of the stretch before the cursor

// Opens path read-only as the file to compare with; false with *reason when it cannot be.
bool open_compare_file(const char* path, const char** reason);

// Reads the other file's bytes at the window's offset; the window's reading calls it.
void read_compare_window(uint64_t offset);

// The attribute of byte k of the window: the compare's when it differs from the other
// file's byte there (one of them past its file's end counts), else normal.
uint16_t compare_attr(int k, uint16_t normal);
