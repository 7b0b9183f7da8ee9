// Cursor movement over the panes. The hardware cursor is the only record of the
// editing position: each move reads it back, and places it anew. Moves across the
// top or bottom of the window carry the window into the neighbouring sector.
#pragma once

void cursor_up();
void cursor_down();
void hex_left();
void hex_right();
void ascii_left();
void ascii_right();
void toggle_pane(); // Tab: the same byte in the other pane

// Puts the cursor on byte index (0 to 255) of the window in the current pane: its high
// digit in the hex pane.
void cursor_to_byte(int index);
