// QUILLMOR started from the command line without a terminal: what it refuses, and how.

#include "e2e_files.h"
#include "tmux_session.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

RunResult run_command(const std::string& command) {
    ScratchDir capture;
    std::string out = capture.path + "/out", err = capture.path + "/err";
    int rc = system((command + " >" + out + " 2>" + err).c_str());
    auto text = [](const std::string& p) {
        std::vector<unsigned char> b = file_bytes(p);
        return std::string(b.begin(), b.end());
    };
    return {text(out), text(err), WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
}

static const std::string quillmor = QUILLMOR_BIN;

TEST(CommandLine, FilesThatCannotBeEditedAreRefusedWithTheirReason) {
    ScratchDir dir;
    std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.path + "/missing.bin", "No such file or directory"},
        {dir.path, "Is a directory"},
        {fifo, "is a FIFO"},
        {"/dev/null", "is a character device"},
        {std::string(5000, 'x'), "File name too long"},
    };
    for (const Case& c : cases) {
        RunResult r = run_command(quillmor + " " + shell_quote(c.path) + " </dev/null");
        EXPECT_EQ(r.out, "Error opening File '" + c.path + "'\n");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1) << c.path;
    }
}

TEST(CommandLine, EditingWithoutATerminalIsRefused) {
    ScratchDir dir;
    std::string file = dir.file("plain.bin", counting_bytes(10));
    for (const std::string& args : {shell_quote(file), std::string()}) {
        RunResult r = run_command(quillmor + " " + args + " </dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err;
    }
    EXPECT_EQ(file_bytes(file), counting_bytes(10));
}
