// Leaving the screen, running the interpreter, coming back: one pair of calls.
// State: reads cursor; changes text's pen, screen (the screen saved and put back).

#include "shell.h"

#include "editor_state.h"
#include "text_screen.h"

void dos_shell() {
    static const char message[] = "Enter 'exit' to return to Quillmor.\n";
    get_cursor();
    ed.text.attr = attr_prompt;
    clear_screen();
    line_cursor();
    set_cursor(0, 0);
    con_puts(message);
    run_shell(message);
    clear_to_editor_colours();
    set_cursor(ed.cursor.col, ed.cursor.row);
    block_cursor();
}
