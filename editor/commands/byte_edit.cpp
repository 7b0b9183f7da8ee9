// A typed key goes into the cell under the cursor first; the byte's new value is
// then read back from the screen, so that in the hex pane the digit not typed is
// the one the screen shows.
// State: reads cursor, window; changes window (type_into_window, take_back_typed_key),
// file's read-only notice (first_change_of_read_only), screen.

#include "byte_edit.h"

#include "cursor_moves.h"
#include "edited_file.h"
#include "editor_state.h"
#include "hex_digits.h"
#include "pane_geometry.h"
#include "range_run.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

// The value of the byte of place p as the screen shows it: in the hex pane its two
// digit cells, in the character pane its one cell.
static uint8_t shown_byte(PanePlace p) {
    int row = place_row(p.index);
    if (p.pane == 'a') return *video_cell(place_col(p), row);
    int high = hex_digit_value(*video_cell(place_col({'h', p.index, 0}), row));
    int low = hex_digit_value(*video_cell(place_col({'h', p.index, 1}), row));
    return static_cast<uint8_t>(high << 4 | low);
}

// The key, already written into the cursor's cell, becomes the value of the byte there;
// returns the byte's index in the window. The byte is shown marked in both panes at once,
// for the advance past a window's last byte opens the save question before the screen is
// drawn again.
static int take_typed_cell() {
    PanePlace p = cursor_place();
    const int i = p.index;
    TypedKey key = {static_cast<uint8_t>(i), ed.window.bytes[i], ed.window.changed[i],
                    ed.cursor.col,           ed.cursor.row,      ed.cursor.pane};
    type_into_window(i, shown_byte(p), key);
    draw_window_byte(i);
    return i;
}

// Each returns the index of the byte the key changed, or -1 when it changed none (a hex
// digit changes one, any key in the character pane does).
static int edit_hex_digit(uint8_t code) {
    if (code >= 'a' && code <= 'z') code = static_cast<uint8_t>(code - ('a' - 'A'));
    if (hex_digit_value(code) < 0) return -1;
    bios_put_char(code);
    int typed = take_typed_cell();
    cursor_right();
    return typed;
}

static int edit_character(uint8_t code) {
    bios_put_char(code);
    int typed = take_typed_cell();
    cursor_right();
    return typed;
}

// The first change typed into a file opened read-only says, once, that it stays on the
// screen only; false when there was nothing to tell.
static bool tell_read_only() {
    if (!first_change_of_read_only()) return false;
    put_message(read_only_notice);
    return true;
}

// The first byte typed over the zeros past the end of the file, in each window, says
// that such bytes are never written: the file never grows.
static void tell_past_end(int typed) {
    if (first_typed_past_end(typed)) put_message(past_end_message);
}

void edit_key(uint8_t code) {
    int typed = ed.cursor.pane == 'h' ? edit_hex_digit(code) : edit_character(code);
    if (typed >= 0 && !tell_read_only()) tell_past_end(typed);
}

void undo_typed_key() {
    TypedKey key;
    if (!take_back_typed_key(&key)) return undo_past_write(); // the session's writes, newest first
    if (key.pane == ed.cursor.pane)
        set_cursor(key.col, key.row);
    else
        cursor_to_byte(key.index);
}
