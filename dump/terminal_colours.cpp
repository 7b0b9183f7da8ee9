/*
 * Loads the terminal's terminfo description just long enough to read its colour count.
 */
#include "terminal_colours.h"

#include <cstdlib>
#include <curses.h>
#include <term.h>
#include <unistd.h>

bool terminal_has_colours(int fd) {
    if (!isatty(fd)) return false;
    const char* term = getenv("TERM");
    if (term == nullptr || term[0] == 0) return false;
    int err = 0;
    // With a null in place of &err, a failing setupterm would end the program.
    if (setupterm(term, fd, &err) != OK) return false;
    const bool colours = tigetnum(const_cast<char*>("colors")) > 0;
    del_curterm(cur_term);
    return colours;
}
