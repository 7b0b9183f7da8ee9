// The command runner: an assembler command line run without a shell. The line is
// split at blanks, its first word is the program, found on PATH, and the other
// words are its arguments, each exactly as written; so no word of the line can
// start another command. A program file without "#!" runs through /bin/sh, as execvp
// runs it. The runner waits until the program ends, passing on the signals that
// interrupt the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of a command line, split at blanks and tabs; runs of them count as one.
std::vector<std::string> split_command(std::string_view line);

struct RunOutcome {
    bool started = false;   // the program was found and started
    int error = 0;          // errno of the failed start, or of the failed wait once started
    bool succeeded = false; // it ended normally with exit status 0
    int exit_status = 0;    // its exit status, when it exited
    int signal = 0;         // the signal that ended it; 0 when it exited
    int interrupt = 0;      // the signal that interrupted the run while it ran, or 0
};

// Flushes standard output first, so that what was written comes before the
// program's own output.
RunOutcome run_command(std::string_view line);
