#include "command_runner.h"

#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

std::vector<std::string> split_command(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = line.size();
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

RunOutcome run_command(std::string_view line) {
    RunOutcome outcome;
    std::vector<std::string> words = split_command(line);
    if (words.empty()) {
        outcome.error = ENOENT;
        return outcome;
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    fflush(stdout);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        outcome.error = rc;
        return outcome;
    }
    outcome.started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return outcome;
    outcome.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}
