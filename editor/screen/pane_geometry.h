// The pane geometry: which screen cell shows which byte of the window, and back. Byte k
// of the window stands in window row k / 16, at position k % 16 of it, on screen row
// 2 + k / 16; in the hex pane as two digits at columns 13 + 3 (k % 16) and the one after,
// in the character pane as one cell at column 63 + k % 16. This is the one place a
// column or a byte index is worked out from the other. The hardware cursor stays the one
// record of the editing position: the cursor's place is read from it and put into it.
#pragma once

constexpr int bytes_per_row = 16; // bytes of the window on one screen row
constexpr int first_pane_row = 2;
constexpr int last_pane_row = 17;
constexpr int hex_first_col = 13; // high digit of byte 0 of a row
constexpr int hex_last_col = 59;  // low digit of byte 15
constexpr int ascii_first_col = 63;
constexpr int ascii_last_col = 78;
constexpr int last_index = 255; // the window's last byte

// A place of the cursor in a pane: the byte of the window under it, and which digit.
struct PanePlace {
    char pane; // 'h' the hex pane, 'a' the character pane
    int index; // the byte of the window, 0 to 255
    int digit; // in the hex pane 0 for the high digit, 1 for the low; 0 in the character pane
};

constexpr int hex_high_col(int i) { // high digit of position i (0 to 15) of a row
    return hex_first_col + 3 * i;
}
constexpr int ascii_col(int i) {
    return ascii_first_col + i;
}

// The screen row and column of a place.
constexpr int place_row(int index) {
    return first_pane_row + index / bytes_per_row;
}
constexpr int place_col(PanePlace p) {
    return p.pane == 'h' ? hex_high_col(p.index % bytes_per_row) + p.digit
                         : ascii_col(p.index % bytes_per_row);
}

// Window index (0 to 255) of the byte under the cell (col, row) of the given pane.
// Both digit columns of a byte give the same index.
constexpr int cell_index(char pane, int col, int row) {
    return pane == 'h' ? (col - (hex_first_col - 1)) / 3 + bytes_per_row * (row - first_pane_row)
                       : (col - ascii_first_col) + bytes_per_row * (row - first_pane_row);
}

// The place shown at the cell (col, row) of the given pane.
constexpr PanePlace cell_place(char pane, int col, int row) {
    return {pane, cell_index(pane, col, row), pane == 'h' && (col - hex_first_col) % 3 == 1};
}

// The places next to p in reading order, digit by digit in the hex pane; an index past
// either end of the window (below 0 or above 255) says the move leaves it.
constexpr PanePlace place_after(PanePlace p) {
    if (p.pane == 'h' && p.digit == 0) return {p.pane, p.index, 1};
    return {p.pane, p.index + 1, 0};
}
constexpr PanePlace place_before(PanePlace p) {
    if (p.pane == 'h' && p.digit == 1) return {p.pane, p.index, 0};
    return {p.pane, p.index - 1, p.pane == 'h' ? 1 : 0};
}

// The same byte in the other pane: its high digit in the hex pane.
constexpr PanePlace other_pane(PanePlace p) {
    return {p.pane == 'h' ? 'a' : 'h', p.index, 0};
}

// The place of the cursor in the current pane, read back with get_cursor.
PanePlace cursor_place();
// The place of the editing cell as last read back (ed.cursor.col, ed.cursor.row): while a
// prompt is open, the cell the cursor goes back to.
PanePlace editing_place();
// Puts the cursor on p, in p's pane.
void place_cursor(PanePlace p);
