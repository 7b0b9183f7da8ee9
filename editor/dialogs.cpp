// F1 moves the window to a sector by number, F5 puts another file in place of the
// one being edited (or, failing that, goes on with the old one), F6 lends the
// terminal to a command interpreter.

#include "dialogs.h"

#include "cp437.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "terminal.h"
#include "text_screen.h"

#include <cstring>

void goto_offset_prompt() {
    begin_prompt();
    con_puts("Enter Offset/100H: ");
    uint64_t v = 0;
    if (!input_cancelled() && read_hex_long(&v)) {
        // The offset is v x 256 in full: a number past the file is refused, never
        // wrapped round to some other sector.
        if (v <= (UINT64_MAX >> 8) && (v << 8) < ed.file_size) {
            ed.sector_offset = v << 8;
            load_sector(ed.sector_offset);
        }
    }
    end_prompt();
}

// Opens path as the file being edited, for update or else read-only.
static int open_for_editing(const char* path, char* access_mark) {
    const char* reason = nullptr;
    return open_edit_file(path, access_mark, &reason);
}

void load_file_prompt() {
    get_cursor();
    uint8_t cell_col = ed.cursor_col, cell_row = ed.cursor_row;
    fill_rows(22, 24, attr_prompt);
    line_cursor();
    set_cursor(0, 22);
    con_puts("Enter new Filename: ");
    if (input_cancelled()) return end_prompt();
    char typed[128];
    if (read_token(typed, sizeof typed) == 0) return end_prompt();
    char name[path_capacity];
    bool fits = cp437_to_locale(typed, name, sizeof name); // typed in CP437, opened in the locale's
    save_sector_prompt();
    // The new file is opened before the old one is closed: when it fails, the old
    // descriptor goes on as it was, whatever has become of the old file's name.
    char mark = ' ';
    int fd = fits ? open_for_editing(name, &mark) : -1;
    if (fd < 0) {
        set_cursor(0, 22);
        con_puts("Error opening File '");
        con_puts(typed);
        con_puts("'\n");
        set_cursor(cell_col, cell_row);
        block_cursor();
        return;
    }
    close_file(ed.cur_file);
    ed.cur_file = fd;
    ed.access_mark = mark;
    strcpy(ed.file_path, name);
    make_display_name();
    ed.sector_offset = 0;
    load_sector(0);
    ed.file_size = file_length(ed.cur_file);
    set_cursor(ed.pane == 'h' ? hex_first_col : ascii_first_col, first_pane_row);
    fill_rows(22, 24, attr_prompt);
    block_cursor();
}

void dos_shell() {
    static const char message[] = "Enter 'exit' to return to Quillmor.\n";
    get_cursor();
    ed.text_attr = attr_prompt;
    clear_screen();
    line_cursor();
    set_cursor(0, 0);
    con_puts(message);
    term_run_shell(message);
    ed.text_attr = ed.video_segment == mono_segment ? attr_mono : attr_colour;
    clear_screen();
    fill_rows(22, 24, attr_prompt);
    set_cursor(ed.cursor_col, ed.cursor_row);
    block_cursor();
}
