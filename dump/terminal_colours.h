// What the terminal description says of colours, asked of terminfo without taking the
// terminal over: the dump never draws a screen.
#pragma once

// Whether fd is a terminal and TERM names a description that has colours (not dumb, not
// vt100, not unset).
bool terminal_has_colours(int fd);
