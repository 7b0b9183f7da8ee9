// VEMBRO's lines on standard error. Standard output is flushed before each one, so
// that a log taking both streams (vembro '*.a86' > log 2>&1) reads in the order the
// sources were processed. What the lines say is the caller's business.
#pragma once

#include <string_view>

// Writes text and a newline to standard error; a control character in it shows as
// \xNN, so that a file name can neither split the line nor drive the terminal.
void error_line(std::string_view text);

// "VEMBRO: SOURCE not assembled: REASON".
void report_not_assembled(std::string_view source, std::string_view reason);

// What kind of byte keeps name off the A86 command line, which is split at blanks and
// passes every word as it stands: "a blank", "a tab", "a control character", or ""
// when there is none.
const char* unpassable_char(std::string_view name);
