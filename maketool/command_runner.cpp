#include "command_runner.h"

#include "messages.h"
#include "run_control.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Bytes a shell takes as themselves anywhere in a word; bytes from 0x80 on too.
static bool shell_plain(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || (c != 0 && strchr("_-.,/+:@%=", c) != nullptr);
}

std::string shell_quoted(std::string_view line) {
    std::string quoted;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            quoted += ' ';
            ++i;
            continue;
        }
        const size_t end = std::min(line.find_first_of(" \t", i), line.size());
        const std::string_view word = line.substr(i, end - i);
        i = end;
        if (std::all_of(word.begin(), word.end(), shell_plain)) {
            quoted += word;
            continue;
        }
        quoted += '\'';
        for (const char ch : word) {
            if (ch == '\'')
                quoted += "'\\''";
            else
                quoted += ch;
        }
        quoted += '\'';
    }
    return quoted;
}

// The program file that name stands for: name itself when it holds a '/', else the
// first executable regular file of that name in a PATH directory (an empty entry is
// the current directory), as execvp finds it; the error execvp would give otherwise.
static std::string find_on_path(const std::string& name, int& error) {
    error = 0;
    if (name.find('/') != std::string::npos) return name;
    const char* path = getenv("PATH");
    std::string_view dirs = path ? path : "/bin:/usr/bin";
    error = ENOENT;
    for (size_t start = 0;;) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, end - start);
        std::string file = dir.empty() ? name : std::string(dir) + "/" + name;
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(file.c_str(), X_OK) == 0) {
                error = 0;
                return file;
            }
            error = EACCES;
        }
        if (end == dirs.size()) return "";
        start = end + 1;
    }
}

// Starts path with argv (whose first word is the program's name) and returns its pid,
// or -1 with error set. vfork, because the child does nothing but take a process group of
// its own (see signal_run), set its signals (take_child_signals), take the descriptors it
// writes to and execve: no copy of the parent, and none of the signal resets a general spawn
// makes, which is most of what a build of a tiny module costs VEMBRO. The signals VEMBRO holds
// back are the caller's again in the child; those it ignores stay ignored.
static pid_t start_program(const char* path, std::vector<char*>& argv, const OutputCapture& capture,
                           int& error) {
    static volatile int exec_error; // written by the child, which shares our memory
    exec_error = 0;
    // For a program file the kernel cannot run: sh, the file, then the arguments.
    std::vector<char*> sh_argv = {const_cast<char*>("sh"), const_cast<char*>(path)};
    sh_argv.insert(sh_argv.end(), argv.begin() + 1, argv.end());
    hold_stops(true);
    const pid_t pid = vfork();
    if (pid == 0) {
        setpgid(0, 0); // a process group of its own, which VEMBRO signals whole
        take_child_signals();
        if ((capture.out >= 0 && dup2(capture.out, STDOUT_FILENO) < 0) ||
            (capture.err >= 0 && dup2(capture.err, STDERR_FILENO) < 0)) {
            exec_error = errno;
            _exit(127);
        }
        execve(path, argv.data(), environ);
        if (errno == ENOEXEC) execve("/bin/sh", sh_argv.data(), environ);
        exec_error = errno;
        _exit(127);
    }
    error = pid < 0 ? errno : exec_error;
    if (pid > 0 && error != 0) waitpid(pid, nullptr, 0);
    if (error == 0) note_run(pid, true);
    hold_stops(false);
    return error != 0 ? -1 : pid;
}

pid_t start_command(std::string_view line, const OutputCapture& capture, RunOutcome& outcome) {
    outcome = {};
    std::vector<std::string> words = split_command(line);
    if (words.empty()) {
        outcome.error = ENOENT;
        return -1;
    }
    // Looked up once a run: every build starts the same program with the same PATH.
    static std::string program_name, program_file;
    if (program_file.empty() || program_name != words[0]) {
        program_name = words[0];
        program_file = find_on_path(words[0], outcome.error);
        if (outcome.error != 0) {
            program_file.clear();
            return -1;
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = start_program(program_file.c_str(), argv, capture, outcome.error);
    if (pid < 0) {
        program_file.clear(); // gone since it was found: look again next time
        return -1;
    }
    outcome.started = true;
    return pid;
}

void take_status(RunOutcome& outcome, int status) {
    outcome.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

RunOutcome run_command(std::string_view line) {
    RunOutcome outcome;
    flush_output();
    const pid_t pid = start_command(line, {}, outcome);
    if (pid < 0) return outcome;
    int status = 0;
    outcome.interrupt = wait_for_child(pid, status);
    if (outcome.interrupt < 0) {
        outcome.error = errno;
        outcome.interrupt = 0;
        return outcome;
    }
    take_status(outcome, status);
    return outcome;
}
