// Search for a list of byte values or a word of text (F2), and its repeat forward (F3)
// or backward (Shift-F3): from the byte after the cursor's to the end of the file, or
// from the byte before it to the start, never wrapping. A word that begins with ~ is
// matched without the case of its ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>

void find_prompt();         // F2: asks for the pattern, then searches
void run_search();          // F3: searches for the pattern entered last
void run_search_backward(); // Shift-F3: the same, for the last match before the cursor

// Looks for the pattern from file position start on (backward: for the last match that
// starts before start), in steps between which a long search shows its progress and Esc
// stops it. True on a hit, with its file offset in *found_at; the window stays. A read
// that failed before a hit ends the scan with its errno in *error (when given; else 0).
bool search_file(uint64_t start, uint64_t* found_at, int* error = nullptr, bool backward = false);

// A text reply as the pattern it asks for: a reply that begins with ~ looks for the rest
// without case (fold true), one that begins with ~~ for the rest after the first ~ with
// case; a lone ~ is the character itself. Returns the pattern's length, its bytes in out.
size_t parse_text_reply(const char* reply, size_t len, uint8_t* out, bool* fold);

// The pattern bytes of a typed hex list: one byte per comma-separated piece, empty
// pieces 0; each piece an optional sign, an optional 0x, hex digits up to the first
// other character; past 32 bits FF (00 when negative); a minus negates in 32 bits;
// the low 8 bits count. Writes at most cap bytes; returns the number of pieces kept.
size_t parse_byte_list(const char* text, uint8_t* out, size_t cap);

// The first piece of a typed hex list that is not empty but has no hex digit where its
// number starts (after the sign and the 0x), so that the list's rules read it as 00, as
// they read a word of text: its length, and its start in text in *start; 0 when every
// piece is a number or empty.
size_t first_piece_without_number(const char* text, size_t* start);

// "bytes 41 42 43": the pattern's n bytes in hex, into out (width columns and a NUL);
// when not all fit, as many as fit and then "...".
void pattern_bytes_text(const uint8_t* pattern, size_t n, char* out, size_t width);

// How long a search runs quietly before row 22 shows its progress and Esc can stop
// it, in nanoseconds. Tests set 0.
extern uint64_t search_quiet_ns;

// Between two steps of a long scan begun at begun (now_ns): once it has run for
// search_quiet_ns, shows pos on row 22 now and then (*shown_at: when last, 0 before) and
// takes the keys typed meanwhile; false when Esc was among them, which stops the scan.
// The compare's search for a difference runs in such steps too.
bool long_scan_goes_on(uint64_t begun, uint64_t* shown_at, uint64_t pos);

// Row 22's text while a long search runs: the position it has reached in a file of
// size bytes, in hex, and the share of the file, in percent.
void search_progress_text(uint64_t pos, uint64_t size, char* out, size_t cap);
