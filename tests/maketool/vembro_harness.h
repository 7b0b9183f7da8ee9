// A scratch workspace for running the real vembro: a work directory where it runs,
// and a bin directory on PATH holding a stand-in A86 that logs each run (one line,
// every argument in brackets) and writes the module named last.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    std::string out; // standard output
    std::string err; // standard error
    int status;      // exit status, -1 when it did not exit normally
};

struct Workspace {
    std::string root; // removed with everything in it at the end
    std::string bin;  // holds the stand-in A86
    std::string work; // vembro's current directory

    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::string path(const std::string& name) const { return work + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    void make_dir(const std::string& name) const;
    bool exists(const std::string& name) const;
    void set_mtime(const std::string& name, long long sec, long nsec) const;
    std::pair<long long, long> mtime(const std::string& name) const;

    // The stand-in's runs so far, one line each: "[arg][arg]...".
    std::vector<std::string> a86_runs() const;
    void forget_runs() const;

    // Runs vembro with args; env holds extra NAME=VALUE entries (LC_ALL=C unless given).
    RunResult run(const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}) const;
};

// What the stand-in logs for a command line "A86 W1 W2 ...": "[W1][W2]...".
std::string a86_run(const std::string& command);
