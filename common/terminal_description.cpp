/*
 * Loads a terminfo entry, turns two of its capabilities into flags and frees it before returning.
 */
#include "terminal_description.h"

#include <cstdlib>
#include <curses.h>
#include <term.h>
#include <unistd.h>

TerminalDescription describe_terminal(const char* term_name, int fd) {
    TerminalDescription d{.found = false, .addressable = false, .colours = false};
    // Given err, setupterm returns on failure instead of printing a message and ending the
    // program.
    int err = 0;
    if (term_name == nullptr || term_name[0] == 0 || setupterm(term_name, fd, &err) != OK) return d;
    d.found = true;
    const char* cup = tigetstr(const_cast<char*>("cup"));
    // tigetstr gives -1 for a name that is no string capability.
    d.addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    d.colours = tigetnum(const_cast<char*>("colors")) > 0;
    del_curterm(cur_term);
    return d;
}

bool terminal_has_colours(int fd) {
    return isatty(fd) && describe_terminal(getenv("TERM"), fd).colours;
}
