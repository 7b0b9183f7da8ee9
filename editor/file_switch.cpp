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

bool ask_file_name(const char* question, AskedName& asked) {
    begin_prompt();
    con_puts(question);
    if (input_cancelled() || read_token(asked.typed, sizeof asked.typed) == 0) {
        end_prompt();
        return false;
    }
    // typed in CP437, opened in the locale's
    asked.fits = cp437_to_locale(asked.typed, asked.name, sizeof asked.name);
    return true;
}

void refuse_file_name(const AskedName& asked) {
    restart_prompt();
    con_puts("Error opening File '");
    con_puts(asked.typed);
    con_puts("'\n");
    leave_prompt();
}

void load_file_prompt() {
    AskedName asked;
    if (!ask_file_name("Enter new Filename: ", asked)) return;
    save_sector_prompt();
    // The new file is opened before the old one is closed: when it fails, the old
    // descriptor goes on as it was, whatever has become of the old file's name.
    char mark = ' ';
    const char* reason = nullptr;
    int fd = asked.fits ? open_edit_file(asked.name, &mark, &reason) : -1;
    if (fd < 0) return refuse_file_name(asked);
    close_file(ed.cur_file);
    take_edited_file(fd, mark, asked.name);
    move_window(0);
    end_prompt();
    cursor_to_byte(0);
}
