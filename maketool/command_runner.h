// The command runner: an assembler command line run without a shell. The line is
// split at blanks, its first word is the program, found on PATH, and the other
// words are its arguments, each exactly as written; so no word of the line can
// start another command. A program file without "#!" runs through /bin/sh, as execvp
// runs it. The runner waits until the program ends, passing on the signals that
// interrupt the run.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The words of a command line, split at blanks and tabs; runs of them count as one.
std::vector<std::string> split_command(std::string_view line);

// The line written so that a POSIX shell reading it finds the words split_command gives,
// each exactly: a word holding a byte the shell would read as more than itself is put in
// single quotes (a quote in it written '\''); other words, and the blanks between the
// words, stay as they are, and a tab between words becomes a blank.
std::string shell_quoted(std::string_view line);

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

// Where a program started by start_command writes: descriptors that become its standard
// output and standard error; -1 leaves it VEMBRO's.
struct OutputCapture {
    int out = -1;
    int err = -1;
};

// Starts the program of the line without waiting for it: its pid, or -1 with
// outcome.error set; outcome.started tells which.
pid_t start_command(std::string_view line, const OutputCapture& capture, RunOutcome& outcome);
// Fills in how the program ended from the status waitpid gave.
void take_status(RunOutcome& outcome, int status);
