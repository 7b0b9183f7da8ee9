#include "vembro_harness.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A86_FDS: file to list which of descriptors 0, 1, 2 were open; A86_TOUCH: a file
// whose time is set to 1800000000 while A86 runs; A86_APPEND: append to the module
// instead of writing it afresh; A86_SIGNAL: the signal A86 ends itself with;
// A86_MODULE: the name it writes the module under instead of the one named last;
// A86_HOLD: a path; once the module is written, A86 leaves its pid in PATH.started and
// waits until PATH exists.
static const char stand_in_a86[] = R"(#!/bin/sh
for a in "$@"; do printf '[%s]' "$a"; done >> "$A86_LOG"
printf '\n' >> "$A86_LOG"
for last in "$@"; do :; done
last=${A86_MODULE:-$last}
if [ -n "$A86_FDS" ]; then
    for fd in 0 1 2; do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done > "$A86_FDS"
fi
printf 'A86 ran\n'
[ -z "$A86_TOUCH" ] || touch -d @1800000000 "$A86_TOUCH"
if [ -n "$A86_APPEND" ]; then
    printf 'module\n' >> "$last"
elif [ -z "$A86_NO_MODULE" ]; then
    printf 'module\n' > "$last"
fi
if [ -n "$A86_HOLD" ]; then
    echo $$ > "$A86_HOLD.pid" && mv "$A86_HOLD.pid" "$A86_HOLD.started"
    n=0 # so that a test gone wrong cannot hold it for ever
    while [ ! -e "$A86_HOLD" ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n + 1)); done
fi
[ -z "$A86_SIGNAL" ] || kill -s "$A86_SIGNAL" $$
exit "${A86_STATUS:-0}"
)";

Workspace::Workspace() {
    root = scratch.path;
    bin = root + "/bin";
    work = root + "/work";
    mkdir(bin.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    std::ofstream(bin + "/A86") << stand_in_a86;
    chmod((bin + "/A86").c_str(), 0755);
}

void Workspace::write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
}

void Workspace::built(const std::string& source, const std::string& module) const {
    write(source, "");
    write(module, "module\n");
    set_mtime(source, 1700000000, 0);
    set_mtime(module, 1700000000, 0);
}

void Workspace::make_dir(const std::string& name) const {
    mkdir(path(name).c_str(), 0755);
}

bool Workspace::exists(const std::string& name) const {
    struct stat st;
    return lstat(path(name).c_str(), &st) == 0;
}

void Workspace::set_mtime(const std::string& name, long long sec, long nsec) const {
    const timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0) << name;
}

std::pair<long long, long> Workspace::mtime(const std::string& name) const {
    struct stat st = {};
    stat(path(name).c_str(), &st);
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::vector<std::string> Workspace::a86_runs() const {
    std::vector<std::string> runs;
    std::istringstream log(read_text(root + "/a86.log"));
    for (std::string line; std::getline(log, line);) runs.push_back(line);
    return runs;
}

void Workspace::forget_runs() const {
    std::filesystem::remove(root + "/a86.log");
}

std::string Workspace::read(const std::string& name) const {
    return read_text(path(name));
}

// Points the child's descriptor fd at file, or closes it when file is empty.
static bool direct(int fd, const std::string& file) {
    if (file.empty()) return close(fd) == 0;
    int f = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    return f >= 0 && dup2(f, fd) >= 0 && close(f) == 0;
}

RunResult Workspace::run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         Outputs outputs) const {
    Launch launch;
    launch.outputs = outputs;
    return finish(start(args, env, launch));
}

// In the child: the user the run is to have, the signals it starts with ignored, and its
// limits of open descriptors and processes.
static bool take_launch(const Workspace::Launch& launch) {
    for (const int sig : launch.ignored) signal(sig, SIG_IGN);
    if (launch.open_files >= 0) {
        const rlimit files = {static_cast<rlim_t>(launch.open_files),
                              static_cast<rlim_t>(launch.open_files)};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    }
    if (launch.processes >= 0) {
        const rlimit processes = {static_cast<rlim_t>(launch.processes),
                                  static_cast<rlim_t>(launch.processes)};
        if (setrlimit(RLIMIT_NPROC, &processes) != 0) return false;
    }
    if (launch.user < 0) return true;
    const gid_t gid = static_cast<gid_t>(launch.user);
    return setgroups(1, &gid) == 0 && setgid(gid) == 0 &&
           setuid(static_cast<uid_t>(launch.user)) == 0;
}

// In the child that leads a terminal's session, as a shell at a terminal does: starts the
// program (by run, which does not return when it succeeds) in a process group of its own,
// makes that the terminal's foreground group, tells its pid on tell, and waits for it,
// ending as it ended. A stop of the program is not waited for: the session goes on.
template <typename Run> [[noreturn]] static void lead_session(Run run, int tell) {
    signal(SIGTTOU, SIG_IGN); // handing the terminal on from the background
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        run();
        _exit(127);
    }
    setpgid(program, program); // whichever of the two comes first
    tcsetpgrp(STDIN_FILENO, program);
    if (write(tell, &program, sizeof program) != sizeof program) _exit(127);
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

Workspace::Running Workspace::start(const std::vector<std::string>& args,
                                    const std::vector<std::string>& env,
                                    const Launch& launch) const {
    std::vector<std::string> envs = {"PATH=" + bin + ":/usr/bin:/bin",
                                     "A86_LOG=" + root + "/a86.log", "LC_ALL=C"};
    for (const std::string& e : env) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envs, [&](const std::string& have) { return have.starts_with(name); });
        envs.push_back(e);
    }
    // Another user may not reach the build tree (a clone in a private directory): such a run
    // starts a copy of vembro kept in the workspace's bin, which the test gives to that user.
    std::string program = VEMBRO_BIN;
    if (launch.user >= 0) {
        program = bin + "/vembro";
        std::filesystem::copy_file(VEMBRO_BIN, program,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<char*> argv = {program.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = root + "/out" + launch.tag, err = root + "/err" + launch.tag;
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    const Outputs outputs = launch.outputs;
    int told[2] = {-1, -1}; // where a session's leader tells vembro's pid
    if (!launch.terminal.empty() && pipe2(told, O_CLOEXEC) != 0) return {-1, out, err};
    pid_t pid = fork();
    if (pid == 0) {
        if (!launch.terminal.empty()) {
            const int tty = setsid() < 0 ? -1 : open(launch.terminal.c_str(), O_RDWR);
            if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0) _exit(127);
            if (tty > 2) close(tty);
            lead_session(
                [&] {
                    if (take_launch(launch) && chdir(work.c_str()) == 0)
                        execve(program.c_str(), argv.data(), envp.data());
                },
                told[1]);
        }
        const bool directed = direct(1, outputs == Outputs::stdout_closed ? ""
                                        : outputs == Outputs::stdout_full ? "/dev/full"
                                                                          : out) &&
                              direct(2, outputs == Outputs::stderr_closed ? ""
                                        : outputs == Outputs::merged      ? out
                                        : outputs == Outputs::stderr_full ? "/dev/full"
                                                                          : err);
        if (!directed || !take_launch(launch) || chdir(work.c_str()) != 0) _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    Running running = {pid, out, err};
    if (told[0] >= 0) {
        close(told[1]);
        if (::read(told[0], &running.program, sizeof running.program) != sizeof running.program)
            running.program = -1;
        close(told[0]);
    }
    return running;
}

RunResult Workspace::finish(const Running& running, int* wait_status) const {
    int status = 0;
    waitpid(running.pid, &status, 0);
    if (wait_status) *wait_status = status;
    return {read_text(running.out), read_text(running.err),
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

pid_t Workspace::held_a86(const std::string& hold) const {
    const std::string started = hold + ".started";
    for (int tries = 0; tries < 3000 && !std::filesystem::exists(started); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return static_cast<pid_t>(std::atol(read_text(started).c_str()));
}

void Workspace::release(const std::string& hold) const {
    std::ofstream(hold) << "go\n";
}

std::string a86_run(const std::string& command) {
    std::istringstream words(command);
    std::string word, run;
    words >> word; // the program itself
    while (words >> word) run += "[" + word + "]";
    return run;
}
