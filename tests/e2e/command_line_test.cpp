// QUILLMOR started from the command line without a terminal: what it refuses, and how.

#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

static const std::string quillmor = QUILLMOR_BIN;

TEST(CommandLine, FilesThatCannotBeEditedAreRefusedWithTheirReason) {
    TempDir dir;
    std::string fifo = dir.path + "/fifo";
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // editor must refuse it without hanging.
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
        // Standard output carries exactly this one line, while the reason goes to standard error.
        // The 5,000 x's exceed Linux's path limit of 4,096, hence the last case.
        EXPECT_EQ(r.out, "Error opening File '" + c.path + "'\n");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1) << c.path;
    }
}

TEST(CommandLine, EditingWithoutATerminalIsRefused) {
    TempDir dir;
    std::string file = dir.file("plain.bin", counting_bytes(10));
    // Once with a file named and once with no argument at all; neither may get past the missing
    // terminal.
    for (const std::string& args : {shell_quote(file), std::string()}) {
        RunResult r = run_command(quillmor + " " + args + " </dev/null");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file(file), counting_bytes(10));
}
