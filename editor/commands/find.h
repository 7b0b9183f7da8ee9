// Search for a list of byte values, a word of text or a phrase in double quotes (F2), and
// its repeat forward (F3) or backward (Shift-F3): from the byte after the cursor's to the
// end of the file, or from the byte before it to the start. F3 or Shift-F3 again as the
// very next key after "Not found." goes round: from the file's first byte up to the
// cursor's, or from its last byte down to it. A word or phrase that begins with ~ is
// matched without the case of its ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>

void find_prompt();         // F2: asks for the pattern, then searches
void run_search();          // F3: searches for the pattern entered last
void run_search_backward(); // Shift-F3: the same, for the last match before the cursor
void unmark_found_match();  // the match found last no longer shown marked: the next key came

// Looks for the pattern from file position start on (backward: for the last match that
// starts before start), in steps between which a long search shows its progress and Esc
// stops it. True on a hit, with its file offset in *found_at; the window stays. A read
// that failed before a hit ends the scan with its errno in *error (when given; else 0).
// A bound, when given, keeps the starts looked at below it (forward) or at or above it
// (backward).
inline constexpr uint64_t no_search_bound = UINT64_MAX;
bool search_file(uint64_t start, uint64_t* found_at, int* error = nullptr, bool backward = false,
                 uint64_t bound = no_search_bound);

// "bytes 41 42 43": the pattern's n bytes in hex, into out (width columns and a NUL);
// when not all fit, as many as fit and then "...".
void pattern_bytes_text(const uint8_t* pattern, size_t n, char* out, size_t width);
