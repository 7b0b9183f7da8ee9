// The terminal backend: the one place that talks to the terminal. It shows
// ed.screen.video_mem and the hardware cursor on the terminal, decodes the terminal's keys
// into PC keyboard codes, and hands the terminal to a command interpreter and back.
// Everything above it sees only cells, cursor and key codes.
#pragma once

#include "key_codes.h"

#include <cstddef>
#include <cstdint>

// Whether TERM names a terminal the editor can draw on: known to terminfo and able
// to place the cursor. Says why not on standard error.
bool term_usable();

// Takes the terminal over (alternate screen, raw keys, bracketed paste). Returns
// false, with a message on standard error, when the terminal cannot be used.
bool term_open();

// Gives the terminal back in the state term_open found it: normal screen, cursor
// visible in its default shape, modes restored. Safe to call more than once.
void term_close();

// True for a terminal without colours (or with NO_COLOR set).
bool term_is_monochrome();

// Brings the terminal up to date and waits for one key: its BIOS word, scan code in
// the high byte and character code in the low byte (0 for an extended key). While the
// terminal is smaller than the screen, a notice stands in its place and keys wait, but
// Esc throws TerminalTooSmall: the user leaves the editor from wherever it waited.
uint16_t term_wait_key();
struct TerminalTooSmall {};

// Brings the terminal up to date now, for a long operation that waits for no key.
void term_refresh();

// Hands text to the terminal's clipboard (the OSC 52 sequence of its terminfo entry's Ms
// capability, as xterm and tmux have it); false, sending nothing, where the entry has none.
// The terminal may still refuse it (tmux takes it with set-clipboard on).
bool term_copy_to_clipboard(const char* text, size_t n);

// A key already typed, or 0 when none waits; never blocks.
uint16_t term_poll_key();

// Drops every key already typed, so that only a key pressed from now on counts; a
// paste still arriving is dropped to its end.
void term_discard_input();

// Drops the rest of the paste that is arriving, up to its end.
void term_drop_paste();

// While long work writes a file, SIGTERM, SIGHUP and SIGINT do not end the editor at once:
// the first to come is kept, for the work to stop at its next piece as Esc stops it and
// to say what it did. Held from on to off.
void term_hold_ending_signals(bool on);
int term_held_signal(); // the signal kept while held, 0 when none came

// Ends the editor by sig, held until the work stopped: the terminal given back first,
// then account written on standard error, then sig's own end.
[[noreturn]] void term_end_by_signal(int sig, const char* account);

// Leaves the terminal to an interactive command interpreter: the screen cleared,
// message shown, the interpreter run until it ends, then the terminal taken back.
void term_run_shell(const char* message);

// The start-up file prompt's line, before the terminal is taken over: reads one line
// with echo on the plain console into line (at most cap - 1 bytes, NUL-terminated).
// Returns false when Enter or Esc is the first key, or when the input ends. A line typed
// longer than that sets *too_long; line then holds its first cap - 1 bytes.
bool term_prompt_line(char* line, size_t cap, bool* too_long);
