// The mouse's commands: a click puts the cursor on a byte, the wheel pages. The backend
// reports a click with the cell it fell on (ed.keys.click_col, ed.keys.click_row).
#pragma once

// A left click: on a byte's digit in the hex pane or its cell in the character pane,
// the cursor goes there, in that pane, as the arrow keys would take it; the window
// stays, so no question is asked. Anywhere else it does nothing.
void click_on_cell();

void wheel_back();    // the previous sector, as PgUp
void wheel_forward(); // the next sector, as PgDn
