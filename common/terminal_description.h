// What a terminal's description (TERM's terminfo entry) says, asked of terminfo without
// taking the terminal over: the one place that reads terminfo before or without a screen,
// for the editor's check at start-up and for the dump, which never draws a screen. The
// editor's running screen reads its capabilities through curses, which set it up.
#pragma once

// What the description named by term_name says for the terminal on fd.
struct TerminalDescription {
    bool found;       // term_name is set, not empty, and names a description
    bool addressable; // it can place the cursor anywhere (cup)
    bool colours;     // it has colours (not dumb, not vt100)
};
TerminalDescription describe_terminal(const char* term_name, int fd);

// Whether fd is a terminal and TERM names a description that has colours (not dumb, not
// vt100, not unset).
bool terminal_has_colours(int fd);
