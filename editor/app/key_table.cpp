// The one table from a key to its command. A character key types over the byte under the
// cursor, Tab changes panes, Esc asks to quit; an extended key (code 0, then its scan
// code) runs the command of its row, and one without a row does nothing.

#include "key_table.h"

#include "bookmarks.h"
#include "byte_edit.h"
#include "checksums.h"
#include "compare.h"
#include "cursor_moves.h"
#include "field_view.h"
#include "fill.h"
#include "find.h"
#include "follow_offset.h"
#include "goto_offset.h"
#include "inspector.h"
#include "key_input.h"
#include "mark.h"
#include "mouse.h"
#include "paste.h"
#include "quit.h"
#include "range_operation.h"
#include "sector_window.h"
#include "shell.h"
#include "switch_file.h"
#include "way_back.h"
#include "write_out.h"

#include <iterator>

// A row of the table: the key's code (its scan code for an extended key), its command, and
// its name as the manual page and --help give it.
struct KeyRow {
    uint8_t code;
    void (*action)();
    const char* page_name;
};

// The character keys that are commands; every other character types over a byte.
static const KeyRow character_keys[] = {
    {key_tab, toggle_pane, "Tab"},
    {key_esc, escape_key, "Esc"},
};

// Every extended key the editor knows; any other does nothing.
static const KeyRow extended_keys[] = {
    {scan_f1, goto_offset_prompt, "F1"},
    {scan_f2, find_prompt, "F2"},
    {scan_f3, run_search, "F3"},
    {scan_f4, step_inspector, "F4"},
    {scan_f5, load_file_prompt, "F5"},
    {scan_f6, dos_shell, "F6"},
    {scan_f7, undo_typed_key, "F7"},
    {scan_up, cursor_up, "Up"},
    {scan_pgup, prev_sector, "PgUp"},
    {scan_left, cursor_left, "Left"},
    {scan_right, cursor_right, "Right"},
    {scan_down, cursor_down, "Down"},
    {scan_pgdn, next_sector, "PgDn"},
    {scan_shift_f3, run_search_backward, "Shift-F3"},
    {scan_f8, compare_prompt, "F8"},
    {scan_f9, next_difference, "F9"},
    {scan_shift_f9, prev_difference, "Shift-F9"},
    {scan_home, [] { cursor_to_file_edge(false); }, "Home"},
    {scan_end, [] { cursor_to_file_edge(true); }, "End"},
    {scan_click, click_on_cell, "Click"},
    {scan_wheel_up, wheel_back, "Wheel"},
    {scan_wheel_down, wheel_forward, "Wheel"},
    {scan_f10, toggle_mark, "F10"},
    {scan_alt_f, fill_prompt, "Alt-F"},
    {scan_alt_c, copy_range, "Alt-C"},
    {scan_alt_v, paste_copied, "Alt-V"},
    {scan_alt_w, write_out_prompt, "Alt-W"},
    {scan_alt_d, step_code_mode, "Alt-D"},
    {scan_alt_h, checksum_range, "Alt-H"},
    {scan_alt_g, follow_offset, "Alt-G"},
    {scan_alt_t, apply_template_prompt, "Alt-T"},
    {scan_alt_n, next_field, "Alt-N"},
    {scan_alt_m, previous_field, "Alt-M"},
    {scan_alt_o, jump_back, "Alt-O"},
    {scan_alt_i, jump_forward, "Alt-I"},
    {scan_alt_x, range_operation_prompt, "Alt-X"},
    {scan_alt_k, set_bookmark_prompt, "Alt-K"},
    {scan_alt_j, jump_bookmark_prompt, "Alt-J"},
};

static bool run_row(const KeyRow* rows, size_t n, uint8_t code) {
    for (size_t i = 0; i < n; ++i)
        if (rows[i].code == code) {
            rows[i].action();
            return true;
        }
    return false;
}

void dispatch_key(uint8_t code) {
    if (code == 0) {
        uint8_t scan = read_key();
        run_row(extended_keys, std::size(extended_keys), scan);
    } else if (!run_row(character_keys, std::size(character_keys), code)) {
        edit_key(code);
    }
}
