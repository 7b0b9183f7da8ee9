// The editor screen: headings, frame, offsets, the hex and character panes of the
// window, the status rows and the position bar, in rows 0 to 21. Also the pane
// geometry, which says which cell shows which byte of the window. Drawing knows
// nothing about editing; it paints the state as it stands.
#pragma once

#include <cstdint>

// Rewrites rows 0 to 21 from the state; never touches the prompt area or the cursor.
void draw_screen();

// Rewrites byte i of the window in both panes, as draw_screen would.
void draw_window_byte(int i);

// Pane geometry. Byte k of the window is in window row k / 16, position k % 16;
// screen row 2 + k / 16.
constexpr int first_pane_row = 2;
constexpr int last_pane_row = 17;
constexpr int hex_first_col = 13; // high digit of byte 0 of a row
constexpr int hex_last_col = 59;  // low digit of byte 15
constexpr int ascii_first_col = 63;
constexpr int ascii_last_col = 78;

constexpr int hex_high_col(int i) {
    return hex_first_col + 3 * i;
}
constexpr int ascii_col(int i) {
    return ascii_first_col + i;
}

// Window index (0 to 255) of the byte under the cell (col, row) of the given pane.
// Both digit columns of a byte give the same index.
constexpr int cell_index(char pane, int col, int row) {
    return pane == 'h' ? (col - (hex_first_col - 1)) / 3 + 16 * (row - first_pane_row)
                       : (col - ascii_first_col) + 16 * (row - first_pane_row);
}

// Row of column 0 that carries the position bar's arrow for the byte at pos, or 22
// or more when none does (an empty file, or pos at or past the end).
uint64_t position_bar_row(uint64_t pos, uint64_t file_size);
