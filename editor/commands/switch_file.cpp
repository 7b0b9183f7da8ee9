// F5's question, the new file opened before the old one is closed.
// State: reads file; changes file (take_edited_file), mark (dropped with the old file),
// window (move_window).

#include "switch_file.h"

#include "name_prompt.h"

#include "cp437_terminal.h"
#include "cursor_moves.h"
#include "edited_file.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "sector_window.h"
#include "text_screen.h"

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
    close_file(ed.file.fd);
    take_edited_file(fd, mark, asked.name);
    go_to_offset(0);
}
