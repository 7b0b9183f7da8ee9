// QUILLMOR's --help and --version: only these words alone on the command line, and a
// file of that name stays reachable as ./--help.

#include "test_files.h"
#include "test_process.h"

#include <fstream>
#include <gtest/gtest.h>

static const std::string quillmor = QUILLMOR_BIN;

// What --help prints, as the program itself prints it: the manual page is checked against
// it line by line elsewhere, so no copy of it is kept here.
static std::string help_text() {
    return run_command(quillmor + " --help </dev/null 2>/dev/null").out;
}

TEST(CommandWords, HelpAndVersionAnswerOnlyWhenAloneAndExact) {
    TempDir dir;
    const std::string help = help_text();
    ASSERT_EQ(help.rfind("QUILLMOR V2.00\n\nInvocation Syntax: QUILLMOR [D] <filename>\n", 0), 0u);
    struct Case {
        std::string args, out;
        int status;
    } cases[] = {
        {"-h", help, 0},
        {"--version", "QUILLMOR V2.00\n", 0},
        {"-V", "QUILLMOR V2.00\n", 0},
        {"./--help", "Error opening File './--help'\n", 1}, // a file name, not the option
        {"./-h", "Error opening File './-h'\n", 1},
        {"-H", "", 1}, // no option: refused on standard error
        {"-v", "", 1},
        {"-h x", "", 1},
        {"--HELP", "", 1},   // no other spelling
        {"--help x", "", 1}, // two words: the dump's option word
        {"--version --help", "", 1},
        {"-- --help", "Error opening File '--help'\n", 1}, // after --, a file name
    };
    for (const Case& c : cases) {
        RunResult r = run_command("cd " + dir.path + " && " + quillmor + " " + c.args +
                                  " </dev/null 2>/dev/null");
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.status, c.status) << c.args;
    }
}

TEST(CommandWords, AnUnknownOptionIsRefusedOnStandardErrorAndOpensNothing) {
    TempDir dir;
    std::ofstream(dir.path + "/--bogus") << "data";
    struct Case {
        std::string args, err;
    } cases[] = {
        {"--bogus", "quillmor: unrecognized option '--bogus'\n"},
        {"-x", "quillmor: unrecognized option '-x'\n"},
        {"a --bogus b", "quillmor: unrecognized option '--bogus'\n"},
        {"--compare", "quillmor: option '--compare' requires an argument\n"},
        {"d a --compare b", "quillmor: option '--compare' does not go with the dump\n"},
        {"r a --compare=b", "quillmor: option '--compare' does not go with patch mode\n"},
        {"a --help b", "quillmor: option '--help' goes alone on the command line\n"},
    };
    for (const Case& c : cases) {
        RunResult r =
            run_command("cd " + dir.path + " && " + quillmor + " " + c.args + " </dev/null");
        EXPECT_EQ(r.err, c.err + "Try 'quillmor --help' for more information.\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.status, 1) << c.args;
    }
    EXPECT_EQ(read_file(dir.path + "/--bogus"), std::vector<uint8_t>({'d', 'a', 't', 'a'}));
}

TEST(CommandWords, AFileWhoseNameBeginsWithADashIsReachedAfterTwoDashes) {
    TempDir dir;
    std::ofstream(dir.path + "/-x") << "AB";
    RunResult r = run_command("cd " + dir.path + " && " + quillmor + " d -- -x </dev/null");
    EXPECT_EQ(r.out.rfind("File: -x    Size: 2h Bytes\n", 0), 0u) << r.out << r.err;
    EXPECT_EQ(r.status, 0);
    r = run_command("cd " + dir.path + " && " + quillmor + " -- -x </dev/null");
    EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err; // found, not refused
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
