// Esc: the quit question.
// State: reads nothing; changes loop.

#include "quit.h"

#include "editor_state.h"
#include "key_input.h"
#include "text_screen.h"

void confirm_quit() {
    begin_prompt();
    con_puts("Do you want to quit (CR=Yes/ESC=No) ? ");
    if (read_confirmation()) ed.loop.quit = 1;
    end_prompt();
}
