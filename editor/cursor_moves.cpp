// Each move reads the cursor back, works out its new cell, and places it; a move
// that leaves the window loads the neighbouring sector first (with its save
// question), and one that would leave the file keeps the cursor where it is.

#include "cursor_moves.h"

#include "editor_state.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

static bool first_window() {
    return ed.sector_offset == 0;
}
static bool last_window() {
    return ed.sector_offset + sector_size >= ed.file_size;
}

static void place(int col, int row) {
    set_cursor(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
}

// The cursor at the top of the window goes to the bottom of the previous one.
static void wrap_to_previous(int col) {
    if (first_window()) return place(ed.cursor_col, ed.cursor_row);
    prev_sector();
    place(col, last_pane_row);
}

// The cursor at the bottom of the window goes to the top of the next one.
static void wrap_to_next(int col) {
    if (last_window()) return place(ed.cursor_col, ed.cursor_row);
    next_sector();
    place(col, first_pane_row);
}

void cursor_up() {
    get_cursor();
    if (ed.cursor_row - 1 >= first_pane_row)
        place(ed.cursor_col, ed.cursor_row - 1);
    else
        wrap_to_previous(ed.cursor_col);
}

void cursor_down() {
    get_cursor();
    if (ed.cursor_row + 1 <= last_pane_row)
        place(ed.cursor_col, ed.cursor_row + 1);
    else
        wrap_to_next(ed.cursor_col);
}

// The blank columns between the bytes of the hex pane are the multiples of 3.
static bool blank_column(int col) {
    return col % 3 == 0;
}

void hex_left() {
    get_cursor();
    int c = ed.cursor_col - 1;
    if (blank_column(c)) c = ed.cursor_col - 2;
    if (c >= hex_first_col)
        place(c, ed.cursor_row);
    else if (ed.cursor_row - 1 >= first_pane_row)
        place(hex_last_col, ed.cursor_row - 1);
    else
        wrap_to_previous(hex_last_col);
}

void hex_right() {
    get_cursor();
    int c = ed.cursor_col + 1;
    if (blank_column(c)) c = ed.cursor_col + 2;
    if (c <= hex_last_col)
        place(c, ed.cursor_row);
    else if (ed.cursor_row + 1 <= last_pane_row)
        place(hex_first_col, ed.cursor_row + 1);
    else
        wrap_to_next(hex_first_col);
}

void ascii_left() {
    get_cursor();
    if (ed.cursor_col - 1 >= ascii_first_col)
        place(ed.cursor_col - 1, ed.cursor_row);
    else if (ed.cursor_row - 1 >= first_pane_row)
        place(ascii_last_col, ed.cursor_row - 1);
    else
        wrap_to_previous(ascii_last_col);
}

void ascii_right() {
    get_cursor();
    if (ed.cursor_col + 1 <= ascii_last_col)
        place(ed.cursor_col + 1, ed.cursor_row);
    else if (ed.cursor_row + 1 <= last_pane_row)
        place(ascii_first_col, ed.cursor_row + 1);
    else
        wrap_to_next(ascii_first_col);
}

void toggle_pane() {
    get_cursor();
    if (ed.pane == 'h') {
        ed.pane = 'a';
        ed.cursor_col = static_cast<uint8_t>(ascii_first_col + (ed.cursor_col - hex_first_col) / 3);
    } else {
        ed.pane = 'h';
        ed.cursor_col = static_cast<uint8_t>(hex_first_col + 3 * (ed.cursor_col - ascii_first_col));
    }
    place(ed.cursor_col, ed.cursor_row);
}

void cursor_to_byte(int index) {
    int col = ed.pane == 'h' ? hex_high_col(index % 16) : ascii_col(index % 16);
    set_cursor(static_cast<uint8_t>(col), static_cast<uint8_t>(first_pane_row + index / 16));
}
