// Keyboard and line input in PC terms: key codes as DOS direct console input gives
// them, the BIOS keyboard buffer's peek and discard, and line input with echo at the
// cursor. Keys come from the terminal backend; nothing here sees an escape byte.
#pragma once

#include "key_codes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Waits for a key and returns its character code; an extended key gives 0 and the
// next call its scan code. No echo. ed.keys.pasted tells whether it came from a paste.
uint8_t read_key();

// read_key for the main loop: the key a command is dispatched for, kept in ed.keys.last.
uint8_t read_command_key();

// The waiting key's BIOS word (scan code high, character low), or 0 when none
// waits. The key stays waiting.
uint16_t peek_key();

// How many keys were taken from the buffer since the start, read or dropped: a command
// that compares it with the count at the end of the last one knows whether any key came
// between.
uint64_t keys_taken();

// Blocks until a key waits, without taking it.
void wait_for_key();

// Removes the waiting key.
void discard_key();

// Drops every key typed so far, waiting or still arriving, a paste to its end: what
// comes next was typed after the screen as it stands now.
void discard_typeahead();

// Line input with echo: reads one word (at most cap - 1 bytes) into buf and returns
// its length. Leading blanks are skipped; the word ends at the first blank. What
// was typed after the word is dropped, and so is the rest of a paste behind the
// line's end. The echo never leaves rows 22 and 23, which every terminal shows:
// the line takes no more characters than fit there. Returns 0, with buf empty, when
// the line held no word or Esc abandoned it.
// rest, when given, receives the line's words after the first one (the rules drop them,
// but a dialog may say that it did).
size_t read_token(char* buf, size_t cap, std::string* rest = nullptr);

// The line read_token reads, whole, blanks and all: false, with line empty, when Esc
// abandoned it; false too when it holds no word.
bool read_reply_line(std::string* line);

// read_token's rules over a line read whole: its first word into buf, the words after
// it into rest (when given). Returns the word's length.
size_t split_first_word(const std::string& line, char* buf, size_t cap, std::string* rest);

// Line input of a name, which may be as long as buf holds (cap - 1 bytes, a path as long
// as the system takes): as read_token, but the echo scrolls along rows 22 and 23 to show
// the line's end when it outgrows them. A line typed longer than that is no name: 0,
// buf empty, and *too_long set, so that nothing cut short is ever opened.
size_t read_name(char* buf, size_t cap, bool* too_long);

// The first word of line: leading blanks skipped, up to the next blank or the end, cut
// to cap - 1 bytes, into buf (NUL-terminated). Returns its length; 0 for no word.
size_t first_word(const char* line, char* buf, size_t cap);

// Line input with echo of one hexadecimal number (optional sign, optional 0x);
// returns false, leaving *value alone, when the line held no number. A number past
// 64 bits gives the largest value.
bool read_hex_long(uint64_t* value);

// The answer to a yes-or-no question: waits for Enter (yes) or Esc (no), keeping it
// in ed.keys.last; every other key, both codes of an extended key included, is ignored.
// Only a key pressed after the question is on the screen answers it: keys typed
// ahead are dropped, and a pasted Enter is no answer.
bool read_confirmation();

// The cancellable input that opens every dialog: waits for the first key of the
// reply; Enter or Esc is taken away and returns true (cancelled), any other key
// stays waiting for the line input. The first key's code is kept in ed.keys.last.
bool input_cancelled();

// Long work that writes a file holds the ending signals (SIGTERM, SIGHUP, SIGINT) from on to
// off: one that comes is kept, and held_ending_signal tells it (0 when none came), for the
// work to stop at its next piece as Esc stops it. end_by_signal then ends the editor by it,
// the terminal given back and account written on standard error.
void hold_ending_signals(bool on);
int held_ending_signal();
[[noreturn]] void end_by_signal(int sig, const std::string& account);
