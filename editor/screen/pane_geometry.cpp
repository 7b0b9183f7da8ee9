// The cursor's place in the panes, through the hardware cursor.

#include "pane_geometry.h"

#include "editor_state.h"
#include "text_screen.h"

PanePlace editing_place() {
    return cell_place(ed.cursor.pane, ed.cursor.col, ed.cursor.row);
}

PanePlace cursor_place() {
    get_cursor();
    return editing_place();
}

void place_cursor(PanePlace p) {
    ed.cursor.pane = p.pane;
    set_cursor(static_cast<uint8_t>(place_col(p)), static_cast<uint8_t>(place_row(p.index)));
}
