// VEMBRO's lines on standard output and standard error. Standard output is flushed
// before each line on standard error, so that a log taking both streams
// (vembro '*.a86' > log 2>&1) reads in the order the sources were processed. A control
// character in a line shows as \xNN on either stream, so that a file name can neither
// split a line nor drive the terminal. A write that fails is remembered for the end of
// the run. What the lines say is the caller's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Writes text and a newline to standard output.
void output_line(std::string_view text);
// Writes text as it stands to standard output (the usage text).
void output_text(std::string_view text);
// Writes text and a newline to standard error.
void error_line(std::string_view text);
// Brings standard output up to date, before another program writes to it.
void flush_output();

// Lines held back instead of written, in the order they were given, for a build that
// runs beside others and is told only when its turn in the order of the sources comes.
struct HeldLines {
    struct Line {
        bool to_error;    // for standard error; else standard output
        bool relayed;     // the assembler's own output, as it stands; else a line of ours
        std::string text; // as given
    };
    std::vector<Line> lines;
};

// From now on, the lines above go into held instead of out; nullptr writes them again.
void hold_lines(HeldLines* held);
// Where the lines go now: the lines held, or nullptr while they are written.
HeldLines* holding_lines();
// Writes what held holds as it would have been written, and empties it.
void release_lines(HeldLines& held);
// Writes the assembler's own output, caught while it ran, where it would have gone: to
// standard error when to_error, else to standard output, after what VEMBRO wrote before.
// A failed write is the assembler's, as it would have been had it written itself: it is
// not VEMBRO's failure.
void relay_output(bool to_error, std::string_view text);

// At the end of the run: true when a write to standard output or error failed; a
// line on the other stream, where it can be written, says which and why.
bool output_failed();

// "VEMBRO: SOURCE not assembled: REASON".
void report_not_assembled(std::string_view source, std::string_view reason);

// What kind of byte keeps name off the A86 command line, which is split at blanks and
// passes every word as it stands: "a blank", "a tab", "a control character", or ""
// when there is none.
const char* unpassable_char(std::string_view name);
