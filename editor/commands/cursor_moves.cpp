// Each move reads the cursor back, takes the place next to it in the pane geometry, and
// puts the cursor there; a move that leaves the window loads the neighbouring sector
// first (with its save question), and one that would leave the file keeps the cursor
// where it is.
// State: reads file, window, cursor; changes cursor and screen (place_cursor, set_cursor),
// window (move_window), jumps (note_jump).

#include "cursor_moves.h"

#include "editor_state.h"
#include "jump_history.h"
#include "pane_geometry.h"
#include "sector_window.h"
#include "text_screen.h"

static bool first_window() {
    return ed.window.offset == 0;
}
static bool last_window() {
    return ed.window.offset + sector_size >= ed.file.size;
}

// Puts the cursor on p; a p before the window's first byte is in the previous window,
// one after its last in the next, unless the file has none there: then the cursor stays.
static void go_to(PanePlace p) {
    if (p.index < 0) {
        if (first_window()) return set_cursor(ed.cursor.col, ed.cursor.row);
        prev_sector();
        p.index += sector_size;
    } else if (p.index > last_index) {
        if (last_window()) return set_cursor(ed.cursor.col, ed.cursor.row);
        next_sector();
        p.index -= sector_size;
    }
    place_cursor(p);
}

void cursor_up() {
    PanePlace p = cursor_place();
    go_to({p.pane, p.index - bytes_per_row, p.digit});
}

void cursor_down() {
    PanePlace p = cursor_place();
    go_to({p.pane, p.index + bytes_per_row, p.digit});
}

void cursor_left() {
    go_to(place_before(cursor_place()));
}

void cursor_right() {
    go_to(place_after(cursor_place()));
}

void toggle_pane() {
    place_cursor(other_pane(cursor_place()));
}

void cursor_to_byte(int index) {
    place_cursor({ed.cursor.pane, index, 0});
}

void go_to_offset(uint64_t offset, bool to_byte) {
    move_window(offset & ~static_cast<uint64_t>(sector_size - 1));
    end_prompt();
    if (to_byte) cursor_to_byte(static_cast<int>(offset % sector_size));
}

void go_to_place(uint64_t offset, char pane) {
    uint64_t sector = offset & ~static_cast<uint64_t>(sector_size - 1);
    if (sector != ed.window.offset) move_window(sector);
    place_cursor({pane, static_cast<int>(offset % sector_size), 0});
}

void cursor_to_file_edge(bool last) {
    if (ed.file.size == 0) return; // an empty file has no byte to go to
    note_jump();
    go_to_place(last ? ed.file.size - 1 : 0, ed.cursor.pane);
}
