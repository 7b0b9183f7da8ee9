// A scratch workspace for running the real vembro: a work directory where it runs,
// and a bin directory on PATH holding a stand-in A86 that logs each run (one line,
// every argument in brackets) and writes the module named last; its environment
// variables (A86_STATUS, A86_NO_MODULE, A86_SIGNAL, A86_HOLD, ...) make it misbehave.
// Runs may be started side by side and ended by a signal.
#pragma once

#include "test_files.h"
#include "test_process.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct Workspace {
    TempDir scratch;  // holds everything below, and goes with it at the end
    std::string root; // scratch's path
    std::string bin;  // holds the stand-in A86
    std::string work; // vembro's current directory

    Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::string path(const std::string& name) const { return work + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    void make_dir(const std::string& name) const;
    // An empty source and its module from an earlier build, both with one stamp.
    void built(const std::string& source, const std::string& module) const;
    bool exists(const std::string& name) const;
    void set_mtime(const std::string& name, long long sec, long nsec) const;
    std::pair<long long, long> mtime(const std::string& name) const;

    // The stand-in's runs so far, one line each: "[arg][arg]...".
    std::vector<std::string> a86_runs() const;
    void forget_runs() const;

    std::string read(const std::string& name) const;

    enum class Outputs {
        separate,      // standard output and standard error each to a file of its own
        merged,        // both to one file, as vembro ... > log 2>&1, in out
        stdout_closed, // descriptor 1 closed, as vembro ... >&-
        stderr_closed, // descriptor 2 closed, as vembro ... 2>&-
        stdout_full,   // standard output to /dev/full, standard error to a file
        stderr_full,   // standard error to /dev/full, standard output to a file
    };

    // How vembro is started, beyond its arguments and environment.
    struct Launch {
        Outputs outputs = Outputs::separate;
        std::vector<int> ignored = {}; // signals it starts with ignored (as nohup leaves SIGHUP)
        int user = -1;                 // the user id it runs as; -1: ours
        std::string tag = "";          // names its output files, for runs side by side
        long open_files = -1;          // its limit of open descriptors (ulimit -n); -1: ours
        long processes = -1;           // its user's limit of processes (ulimit -u); -1: ours
        // A terminal's device (a pty's slave side): when given, the run starts a session of
        // its own with this as its controlling terminal and standard descriptors, whose
        // leader starts vembro in a process group of its own, the terminal's foreground
        // group, as a shell at a terminal starts a command, and ends as vembro ended.
        std::string terminal = "";
    };
    struct Running {
        pid_t pid;
        std::string out, err; // the files its standard output and error go to
        pid_t program = -1;   // at a terminal: vembro's own pid (pid is its session's leader)
    };

    // Runs vembro with args; env holds extra NAME=VALUE entries (LC_ALL=C unless given).
    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                  Outputs outputs = Outputs::separate) const;
    // The same in two steps, for a run that goes on while the test acts.
    Running start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const Launch& launch) const;
    // Waits for the run to end; wait_status, when given, gets waitpid's status.
    RunResult finish(const Running& running, int* wait_status = nullptr) const;

    // Waits until the stand-in held by A86_HOLD=path has started, and returns its pid.
    pid_t held_a86(const std::string& hold) const;
    // Lets a held stand-in go on.
    void release(const std::string& hold) const;
};

// What the stand-in logs for a command line "A86 W1 W2 ...": "[W1][W2]...".
std::string a86_run(const std::string& command);
