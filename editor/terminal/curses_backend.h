// What the parts of the ncurses terminal backend share: the terminal's state while the
// editor holds it, and the steps more than one part takes. Only the files of this
// folder include it; the rest of the editor knows the backend through terminal.h.
#pragma once

#define NCURSES_WIDECHAR 1
#include <csignal>
#include <cstddef>
#include <curses.h>
#include <string>
#include <termios.h>

// term.h names terminfo's key strings key_backspace, key_enter, ...; here those names
// are the PC key codes of key_codes.h, and the strings are never needed by name.
#undef key_backspace
#undef key_enter

// The terminal as the editor holds it (terminal_setup.cpp).
extern bool monochrome;
extern bool colours_16;        // the terminal has the eight bright colours of its own
extern const char* style_cap;  // DECSCUSR (terminfo Ss), when the terminal has it
extern int shown_shape;        // the cursor shape last sent: 1 block, 0 underline
extern short colour_pair[256]; // pair number of each attribute, 0 until first used
extern short pairs_used;
extern struct termios user_modes; // the terminal's modes before term_open
extern bool have_user_modes;
extern struct termios editor_modes; // the modes the editor runs the terminal in
extern bool have_editor_modes;
extern char restore_bytes[512]; // what gives the terminal back, sent from a signal handler
extern size_t restore_len;
extern char retake_bytes[512]; // what takes it over again after a stop, sent from a handler
extern size_t retake_len;
extern const char* paste_off;           // turns bracketed paste off, when the terminal has it
extern volatile sig_atomic_t resumed;   // continued after a stop: repaint everything
extern volatile sig_atomic_t shell_pid; // the interpreter F6 runs, while it runs

// Keys that bracket a paste, as the terminal sends them around pasted text.
constexpr int key_paste_begin = KEY_MAX + 1;
constexpr int key_paste_end = KEY_MAX + 2;
extern bool pasting;        // between the marks around a paste
extern bool dropping_paste; // the rest of this paste is to go

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* cap_string(const char* name);
// Sends a terminfo string outside the curses screen (before or after it).
void send_cap(const char* s);
// The cursor visible in the terminal's own style, whatever a program left it as.
void cursor_as_the_user_had_it();
// A name from the environment as it may go to standard error.
std::string shown_on_stderr(const char* name);

// Drawing (curses_screen.cpp).
bool too_small();    // the terminal is smaller than the screen
void show_screen();  // the terminal brought up to date with the video memory and the cursor
int put_byte(int c); // tputs' output, to standard output

// Signals (signals_and_shell.cpp).
void catch_signals();           // every ending signal, the stop and the continue caught
void release_signals();         // and given back their default actions
void on_ending_signal(int sig); // the terminal given back, then the signal's own end
