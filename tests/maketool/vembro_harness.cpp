#include "vembro_harness.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char stand_in_a86[] = R"(#!/bin/sh
for a in "$@"; do printf '[%s]' "$a"; done >> "$A86_LOG"
printf '\n' >> "$A86_LOG"
for last in "$@"; do :; done
printf 'A86 ran\n'
[ -n "$A86_NO_MODULE" ] || printf 'module\n' > "$last"
exit "${A86_STATUS:-0}"
)";

static std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Workspace::Workspace() {
    char tmpl[] = "/tmp/vembro-test-XXXXXX";
    root = mkdtemp(tmpl);
    bin = root + "/bin";
    work = root + "/work";
    mkdir(bin.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    std::ofstream(bin + "/A86") << stand_in_a86;
    chmod((bin + "/A86").c_str(), 0755);
}

Workspace::~Workspace() {
    std::filesystem::remove_all(root);
}

void Workspace::write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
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

RunResult Workspace::run(const std::vector<std::string>& args,
                         const std::vector<std::string>& env) const {
    std::vector<std::string> envs = {"PATH=" + bin + ":/usr/bin:/bin",
                                     "A86_LOG=" + root + "/a86.log", "LC_ALL=C"};
    for (const std::string& e : env) {
        const std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envs, [&](const std::string& have) { return have.starts_with(name); });
        envs.push_back(e);
    }
    std::vector<char*> argv = {const_cast<char*>(VEMBRO_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = root + "/out", err = root + "/err";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(work.c_str()) != 0)
            _exit(127);
        execve(VEMBRO_BIN, argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {read_text(out), read_text(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string a86_run(const std::string& command) {
    std::istringstream words(command);
    std::string word, run;
    words >> word; // the program itself
    while (words >> word) run += "[" + word + "]";
    return run;
}
