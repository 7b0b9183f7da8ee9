// QUILLMOR's --help and --version: only these words alone on the command line, and a
// file of that name stays reachable as ./--help.

#include "test_files.h"
#include "test_process.h"

#include <fstream>
#include <gtest/gtest.h>

static const std::string quillmor = QUILLMOR_BIN;

// Compared as a whole with what --help and -h print, so any change to the usage text, even of a
// blank, has to be made here too.
static const std::string help_text = "QUILLMOR V2.00\n"
                                     "\n"
                                     "Invocation Syntax: QUILLMOR [D] <filename>\n"
                                     "Option D -> Filedump to Stdout; No Option -> Edit File\n"
                                     "Option R -> Patch File from a Dump on Stdin: "
                                     "QUILLMOR R <filename> < dump\n"
                                     "Option --compare -> Edit File, Bytes differing from "
                                     "Other shown: QUILLMOR <filename> --compare <other>\n"
                                     "Options -h, --help -> these Lines; -V, --version -> the "
                                     "Version Line\n";

// Runs each row in a fresh directory, so that a word taken as a file name finds nothing to open
// and shows itself by the error line and status 1. Rows with two words expect status 1 and nothing
// on standard output, even where the first word alone would be answered with status 0.
TEST(CommandWords, HelpAndVersionAnswerOnlyWhenAloneAndExact) {
    TempDir dir;
    struct Case {
        std::string args, out;
        int status;
    } cases[] = {
        {"--help", help_text, 0},
        {"-h", help_text, 0},
        {"--version", "QUILLMOR V2.00\n", 0},
        {"-V", "QUILLMOR V2.00\n", 0},
        {"./--help", "Error opening File './--help'\n", 1}, // a file name, not the option
        {"./-h", "Error opening File './-h'\n", 1},
        {"-H", "Error opening File '-H'\n", 1},
        {"-v", "Error opening File '-v'\n", 1},
        {"-h x", "", 1},
        {"--HELP", "Error opening File '--HELP'\n", 1}, // no other spelling
        {"--help x", "", 1},                            // two words: the dump
        {"--version --help", "", 1},
        {"-- --help", "", 1},
    };
    for (const Case& c : cases) {
        // Standard error is dropped, so out holds standard output alone.
        RunResult r = run_command("cd " + dir.path + " && " + quillmor + " " + c.args +
                                  " </dev/null 2>/dev/null");
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
}

TEST(CommandWords, AFileNamedLikeTheOptionIsOpenedThroughItsPath) {
    TempDir dir;
    // The file exists this time, so the same argument that gave an open error in the test above
    // must now lead further.
    std::ofstream(dir.path + "/--help") << "data";
    // Opened for editing: without a terminal that is refused, but not as a missing file.
    RunResult r = run_command("cd " + dir.path + " && " + quillmor + " ./--help </dev/null 2>&1");
    EXPECT_NE(r.out.find("needs a terminal"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error opening"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 1);
}

TEST(CommandWords, AnswersThatCannotBeWrittenEndWithStatusOne) {
    for (const char* word : {"--help", "--version", "-h", "-V"}) {
        // /dev/full refuses every write for lack of space. The shell prints the program's status,
        // which is all that reaches out; r.status would be that of echo, so it is not looked at.
        RunResult r = run_command(quillmor + " " + word + " >/dev/full 2>/dev/null; echo $?");
        EXPECT_EQ(r.out, "1\n") << word;
    }
}
