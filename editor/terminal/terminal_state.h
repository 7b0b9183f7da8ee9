// The ncurses backend's one record: the terminal as the editor holds it, and the
// terminfo strings that give it back and take it again. Every part of this folder reads
// and writes it; the rest of the editor knows the backend only through terminal.h.
// It knows nothing of keys, drawing or signals: those stand above it and use it.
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

constexpr size_t mode_bytes_capacity = 512;

struct TerminalState {
    bool active;                 // the terminal is ours (between term_open and term_close)
    bool monochrome;             // no colours, or NO_COLOR set
    bool colours_16;             // the terminal has the eight bright colours of its own
    const char* style_cap;       // DECSCUSR (terminfo Ss), when the terminal has it
    int shown_shape;             // the cursor shape last sent: 1 block, 0 underline, -1 none
    short colour_pair[256];      // pair number of each attribute, 0 until first used
    short pairs_used;            // colour pairs set up so far
    struct termios user_modes;   // the terminal's modes before the editor took it
    bool have_user_modes;        // user_modes could be read
    struct termios editor_modes; // the modes the editor runs the terminal in
    bool have_editor_modes;      // editor_modes could be read
    char restore_bytes[mode_bytes_capacity]; // what gives the terminal back, sent from a handler
    size_t restore_len;                      // bytes of it
    char retake_bytes[mode_bytes_capacity];  // what takes it over again after a stop or F6
    size_t retake_len;                       // bytes of it
    const char* paste_on;                    // turns bracketed paste on, when the terminal has it
    const char* paste_off;                   // and off
    const char* mouse_on;            // turns the mouse's reports on, when the editor uses them
    const char* mouse_off;           // and off
    bool pasting;                    // between the marks around a paste
    bool dropping_paste;             // the rest of this paste is to go
    volatile sig_atomic_t resumed;   // continued after a stop or F6: repaint everything
    volatile sig_atomic_t shell_pid; // the interpreter F6 runs, while it runs; 0 otherwise
};

extern TerminalState term;

// A terminfo string capability, or nullptr when the terminal lacks it.
const char* cap_string(const char* name);

// Forgets both byte lists; restore_with and retake_with then add to them, in order.
void clear_mode_bytes();
void restore_with(const char* s); // s joins what gives the terminal back (nullptr: nothing)
void retake_with(const char* s);  // s joins what takes it over again

// Async-signal-safe: the byte lists sent as they are.
void send_restore_bytes();
void send_retake_bytes();

// tputs' output, to standard output.
int put_byte(int c);
// Sends a terminfo string outside the curses screen (before or after it).
void send_cap(const char* s);
// The cursor visible in the terminal's own style, whatever a program left it as.
void cursor_as_the_user_had_it();

// A name from the environment as it may go to standard error.
std::string shown_on_stderr(const char* name);

// How long the rest of a key's sequence may take to follow its Esc, in milliseconds:
// ESCDELAY from the environment when it holds a number, else long enough for a slow link.
int escape_delay_ms();
