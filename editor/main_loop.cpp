// The key loop. Each handler runs to its end, modally, and the whole screen is
// redrawn before the next key.

#include "main_loop.h"

#include "byte_edit.h"
#include "byte_search.h"
#include "cursor_moves.h"
#include "dialogs.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

bool open_edited_file(const char** reason) {
    ed.cur_file = open_edit_file(ed.file_path, &ed.access_mark, reason);
    if (ed.cur_file < 0) return false;
    make_display_name();
    ed.file_size = file_length(ed.cur_file);
    return true;
}

void start_editing() {
    init_screen();
    load_sector(ed.sector_offset);
}

void init_screen() {
    detect_video();
    save_screen();
    ed.text_attr = ed.video_segment == mono_segment ? attr_mono : attr_colour;
    clear_screen();
    fill_rows(22, 24, attr_prompt);
    set_cursor(hex_first_col, first_pane_row);
    block_cursor();
}

void confirm_quit() {
    begin_prompt();
    con_puts("Do you want to quit (CR=Yes/ESC=No) ? ");
    bool yes = read_confirmation();
    fill_rows(22, 24, attr_prompt);
    if (yes) ed.quit_requested = 1;
    set_cursor(ed.cursor_col, ed.cursor_row);
    block_cursor();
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

// F2 and F3 start from the editing cell, read just before them.
static void find_key() {
    get_cursor();
    find_prompt();
}

static void repeat_find_key() {
    get_cursor();
    run_search();
}

struct ExtendedKey {
    uint8_t scan;
    void (*action)();
};

// Every extended key the editor knows; any other does nothing.
static const ExtendedKey extended_keys[] = {
    {scan_f1, goto_offset_prompt}, {scan_f2, find_key},      {scan_f3, repeat_find_key},
    {scan_f5, load_file_prompt},   {scan_f6, dos_shell},     {scan_up, cursor_up},
    {scan_pgup, prev_sector},      {scan_left, cursor_left}, {scan_right, cursor_right},
    {scan_down, cursor_down},      {scan_pgdn, next_sector},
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
    if (!ed.sector_unread) return;
    for (int col = 0; col < screen_cols; ++col)
        if (video_cell(col, 22)[0] != ' ') return;
    set_cursor(0, 22);
    con_puts(read_error_message);
    set_cursor(ed.cursor_col, ed.cursor_row); // draw_screen has just read the cursor's cell
}

void main_loop() {
    while (!ed.quit_requested) {
        draw_screen();
        show_read_error();
        ed.last_key = read_key();
        dispatch_key(static_cast<uint8_t>(ed.last_key));
    }
}

void end_editing() {
    save_sector_prompt();
    line_cursor();
    restore_screen();
    close_file(ed.cur_file);
    ed.cur_file = -1;
}
