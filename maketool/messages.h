// VEMBRO's lines on standard output and standard error. Standard output is flushed
// before each line on standard error, so that a log taking both streams
// (vembro '*.a86' > log 2>&1) reads in the order the sources were processed. A control
// character in a line shows as \xNN on either stream, so that a file name can neither
// split a line nor drive the terminal. A write that fails is remembered for the end of
// the run. What the lines say is the caller's business.
#pragma once

#include <string_view>

// Writes text and a newline to standard output.
void output_line(std::string_view text);
// Writes text as it stands to standard output (the usage text).
void output_text(std::string_view text);
// Writes text and a newline to standard error.
void error_line(std::string_view text);
// Brings standard output up to date, before another program writes to it.
void flush_output();

// At the end of the run: true when a write to standard output or error failed; a
// line on the other stream, where it can be written, says which and why.
bool output_failed();

// "VEMBRO: SOURCE not assembled: REASON".
void report_not_assembled(std::string_view source, std::string_view reason);

// What kind of byte keeps name off the A86 command line, which is split at blanks and
// passes every word as it stands: "a blank", "a tab", "a control character", or ""
// when there is none.
const char* unpassable_char(std::string_view name);
