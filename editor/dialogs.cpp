// F1 moves the window to a sector by number, F5 puts another file in place of the
// one being edited (or, failing that, goes on with the old one), F6 lends the
// terminal to a command interpreter.

#include "dialogs.h"

#include "cp437.h"
#include "cursor_moves.h"
#include "edited_file.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>

GotoTarget read_goto_reply(const char* reply, uint64_t size) {
    GotoTarget t{};
    t.to_byte = reply[0] == '@';
    uint64_t v = 0;
    if (!parse_hex_number(reply + (t.to_byte ? 1 : 0), &v)) {
        snprintf(t.refusal, sizeof t.refusal, "Not a hex number: %s", reply);
        return t;
    }
    auto shown = [](uint64_t n) { return static_cast<unsigned long long>(n); };
    if (t.to_byte) {
        t.accepted = v < size;
        t.offset = v;
        if (!t.accepted)
            snprintf(t.refusal, sizeof t.refusal, "Offset %llXh is past the end (size %llXh)",
                     shown(v), shown(size));
        return t;
    }
    // The offset is v x 256 in full: a number past the file is refused, never wrapped
    // round to some other sector.
    t.accepted = v <= (UINT64_MAX >> 8) && (v << 8) < size;
    t.offset = v << 8;
    if (!t.accepted && size == 0)
        snprintf(t.refusal, sizeof t.refusal, "Sector %llXh is past the end (the file is empty)",
                 shown(v));
    else if (!t.accepted)
        snprintf(t.refusal, sizeof t.refusal, "Sector %llXh is past the end (last sector %llXh)",
                 shown(v), shown((size - 1) >> 8));
    return t;
}

void goto_offset_prompt() {
    begin_prompt();
    con_puts("Enter Offset/100H: ");
    char reply[128];
    if (input_cancelled() || read_token(reply, sizeof reply) == 0) return end_prompt();
    GotoTarget t = read_goto_reply(reply, ed.file_size);
    if (!t.accepted) {
        end_prompt();
        return put_message(t.refusal);
    }
    move_window(t.offset & ~static_cast<uint64_t>(sector_size - 1));
    end_prompt();
    if (t.to_byte) cursor_to_byte(static_cast<int>(t.offset % sector_size));
}

void load_file_prompt() {
    begin_prompt();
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
    const char* reason = nullptr;
    int fd = fits ? open_edit_file(name, &mark, &reason) : -1;
    if (fd < 0) {
        restart_prompt();
        con_puts("Error opening File '");
        con_puts(typed);
        con_puts("'\n");
        return leave_prompt();
    }
    close_file(ed.cur_file);
    take_edited_file(fd, mark, name);
    move_window(0);
    end_prompt();
    cursor_to_byte(0);
}

void dos_shell() {
    static const char message[] = "Enter 'exit' to return to Quillmor.\n";
    get_cursor();
    ed.text_attr = attr_prompt;
    clear_screen();
    line_cursor();
    set_cursor(0, 0);
    con_puts(message);
    run_shell(message);
    clear_to_editor_colours();
    set_cursor(ed.cursor_col, ed.cursor_row);
    block_cursor();
}
