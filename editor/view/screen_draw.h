// The editor screen: headings, frame, offsets, the hex and character panes of the
// window, the status rows and the position bar, in rows 0 to 21, placed by the pane
// geometry. Drawing knows nothing about editing: it paints the state as it stands, and
// reads the cursor only to mark its place on the position bar.
#pragma once

#include <cstddef>
#include <cstdint>

// Rewrites rows 0 to 21 from the state; never touches the prompt area or the cursor.
void draw_screen();

// Rewrites byte i of the window in both panes, as draw_screen would.
void draw_window_byte(int i);

// Row of column 0 that carries the position bar's arrow for the byte at pos, or 22
// or more when none does (an empty file, or pos at or past the end).
uint64_t position_bar_row(uint64_t pos, uint64_t file_size);

// "002000h-002FFFh": the len bytes from first (len at least 1), into out.
void span_text(uint64_t first, uint64_t len, char* out, size_t cap);

// What the inspector's row shows while a mark stands: the range's first offset, its last
// and its length ("Range 002000h-002FFFh, 1000h Bytes"); empty with no mark.
void range_row_text(char* out, size_t cap);
