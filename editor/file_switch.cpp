// F5's question, the new file opened before the old one is closed.

#include "file_switch.h"

#include "cp437.h"
#include "cursor_moves.h"
#include "edited_file.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "sector_window.h"
#include "text_screen.h"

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
