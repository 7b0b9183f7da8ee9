// The key loop. Each handler runs to its end, modally, and the whole screen is
// redrawn before the next key.

#include "main_loop.h"

#include "byte_edit.h"
#include "byte_search.h"
#include "compare_files.h"
#include "cursor_moves.h"
#include "dos_shell.h"
#include "editor_state.h"
#include "file_io.h"
#include "file_switch.h"
#include "goto_offset.h"
#include "key_input.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"
#include "value_inspector.h"

void start_editing() {
    init_screen();
    move_window(ed.sector_offset);
}

void init_screen() {
    detect_video();
    save_screen();
    clear_to_editor_colours();
    place_cursor({'h', 0, 0});
    block_cursor();
}

void confirm_quit() {
    begin_prompt();
    con_puts("Do you want to quit (CR=Yes/ESC=No) ? ");
    if (read_confirmation()) ed.quit_requested = 1;
    end_prompt();
}

static void cursor_left() {
    if (ed.pane == 'h')
        hex_left();
    else
        ascii_left();
}

static void cursor_right() {
    if (ed.pane == 'h')
        hex_right();
    else
        ascii_right();
}

struct ExtendedKey {
    uint8_t scan;
    void (*action)();
};

// Every extended key the editor knows; any other does nothing.
static const ExtendedKey extended_keys[] = {
    {scan_f1, goto_offset_prompt},
    {scan_f2, find_prompt},
    {scan_f3, run_search},
    {scan_f4, step_inspector},
    {scan_f5, load_file_prompt},
    {scan_f6, dos_shell},
    {scan_f7, undo_typed_key},
    {scan_up, cursor_up},
    {scan_pgup, prev_sector},
    {scan_left, cursor_left},
    {scan_right, cursor_right},
    {scan_down, cursor_down},
    {scan_pgdn, next_sector},
    {scan_shift_f3, run_search_backward},
    {scan_f8, compare_prompt},
    {scan_f9, next_difference},
    {scan_shift_f9, prev_difference},
};

void dispatch_key(uint8_t code) {
    if (code == key_tab) {
        toggle_pane();
    } else if (code == key_esc) {
        confirm_quit();
    } else if (code != 0) {
        edit_key(code);
    } else {
        uint8_t scan = read_key();
        for (const ExtendedKey& key : extended_keys)
            if (key.scan == scan) {
                key.action();
                break;
            }
    }
}

// A window that could not be read whole says so on row 22 whenever no other message
// stands there, so that its missing bytes are never taken for the file's.
static void show_read_error() {
    if (ed.sector_unread && row_holder(prompt_row) == held_by_nobody)
        put_message(read_error_message);
}

void main_loop() {
    while (!ed.quit_requested) {
        ed.prompt_depth = 0; // between keys no prompt is open
        draw_screen();
        show_read_error();
        show_inspector();
        ed.last_key = read_key();
        ed.found_len = 0; // a found match is shown until the next key
        dispatch_key(static_cast<uint8_t>(ed.last_key));
    }
}

void end_editing() {
    save_sector_prompt();
    abandon_editing();
}

void abandon_editing() {
    line_cursor();
    restore_screen();
    close_file(ed.cur_file);
    ed.cur_file = -1;
}
