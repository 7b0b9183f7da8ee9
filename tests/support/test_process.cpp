// Shell commands for the tests.

#include "test_process.h"

#include "test_files.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

// Runs shell commands for the tests, either capturing both output streams and the exit status
// through temporary files or reading standard output alone through a pipe.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A group, so that the command's own redirections (2>&1 ...) act inside the capture.
RunResult run_command(const std::string& command) {
    TempDir capture;
    std::string out = capture / "out", err = capture / "err";
    // The newline ends the command, even one that finishes with a comment, so the shell sees the
    // closing brace.
    int rc = system(("{ " + command + "\n} >" + out + " 2>" + err).c_str());
    return {read_text(out), read_text(err), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
}

std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    pclose(pipe);
    return out;
}
