// Commands the tests run through /bin/sh: their output captured, their words quoted.
// Knows nothing of the programs under test.
#pragma once

#include <string>

// What a command printed and how it ended.
struct RunResult {
    std::string out; // standard output
    std::string err; // standard error
    int status;      // exit status, -1 when it did not exit normally
};

// Quotes text as one word for /bin/sh.
std::string shell_quote(const std::string& text);

// Runs command with /bin/sh, its standard output and error each captured in a file;
// redirections within command apply inside that capture.
RunResult run_command(const std::string& command);

// The standard output of command run with /bin/sh, read through a pipe: for the many
// short queries where files would cost too much. Empty when it could not start.
std::string command_output(const std::string& command);
