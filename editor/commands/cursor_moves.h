// Cursor movement over the panes. The hardware cursor is the only record of the
// editing position: each move reads it back, and places it anew. Moves across the
// top or bottom of the window carry the window into the neighbouring sector.
#pragma once

#include <cstdint>

void cursor_up();
void cursor_down();
// One move a direction for both panes, by the pane geometry: in the hex pane over the
// digits (high, then low, then the next byte's high), in the character pane over the bytes.
void cursor_left();
void cursor_right();
void toggle_pane(); // Tab: the same byte in the other pane
// Home and End: the cursor to the file's first or last byte in its pane; the window moves
// (with its save question) only when that byte lies in another one.
void cursor_to_file_edge(bool last);

// Puts the cursor on the byte at offset in pane ('h' on its high digit); the window moves
// (with its save question) only when that byte lies in another one.
void go_to_place(uint64_t offset, char pane);

// Puts the cursor on byte index (0 to 255) of the window in the current pane: its high
// digit in the hex pane.
void cursor_to_byte(int index);

// Where every command that names a byte goes: the window moved to the sector that holds
// offset (after the save question for the window as it stands, also when it is the same
// sector, which is read again), the command's prompt closed, and the cursor put on that
// byte in the current pane; with to_byte false the cursor keeps its cell.
void go_to_offset(uint64_t offset, bool to_byte = true);
