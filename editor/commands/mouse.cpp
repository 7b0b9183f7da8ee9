// A click turned into a place of the panes through the pane geometry; the wheel turned
// into the sector window's paging.
// State: reads keys (the click's cell); changes cursor (place_cursor), window (paging),
// jumps (note_jump).

#include "mouse.h"

#include "editor_state.h"
#include "jump_history.h"
#include "pane_geometry.h"
#include "sector_window.h"

// The pane whose byte the cell (col, row) shows: 'h' on a digit of the hex pane, 'a' on
// the character pane, 0 elsewhere (the blank between two bytes' digits included).
static char pane_at(int col, int row) {
    if (row < first_pane_row || row > last_pane_row) return 0;
    if (col >= hex_first_col && col <= hex_last_col && (col - hex_first_col) % 3 != 2) return 'h';
    if (col >= ascii_first_col && col <= ascii_last_col) return 'a';
    return 0;
}

void click_on_cell() {
    char pane = pane_at(ed.keys.click_col, ed.keys.click_row);
    if (pane == 0) return;
    note_jump();
    place_cursor(cell_place(pane, ed.keys.click_col, ed.keys.click_row));
}

void wheel_back() {
    prev_sector();
}

void wheel_forward() {
    next_sector();
}
