// Builds that stop with a message and run nothing: files that do not open, link
// cycles, and input past the capacity of a buffer, each beside the largest input
// that still fits.

#include "vembro_harness.h"

#include <gtest/gtest.h>

// Runs vembro in a scratch workspace on input it must refuse, and checks both output streams, the
// exit status and the list of A86 runs. A refused build gives status 2, a message on the error
// stream and no run of A86; a missing source or link file is also reported on standard output,
// with its name in upper case. The capacity table comes from capacity_cases(), and its test writes
// each row's files, runs the tool and expects either one exact A86 command or one exact message.
// Rows at a limit stand beside rows one step past it, so a limit that moves by one character fails
// a row.
TEST(VembroBuildErrors, AMissingLinkFileIsNamedInUpperCaseAndNothingIsRun) {
    // The second name is a directory. On Linux a directory can be opened for reading and only the
    // read fails with EISDIR, so a failed open alone would not catch this case.
    for (const char* link : {"Missing.a86", "adir"}) {
        Workspace ws;
        ws.make_dir("adir");
        ws.write("FOO.A86", std::string("#include a.inc #link ") + link + " #include b.inc\n");
        ws.write("FOO.COM", "old module\n");
        // An old, recognisable time: had the failed build stamped the module with the source's
        // time, the check at the end would see something other than 1000.
        ws.set_mtime("FOO.COM", 1000, 0);
        RunResult r = ws.run({"FOO.A86"});
        std::string upper = link;
        for (char& c : upper) c = static_cast<char>(toupper(c));
        EXPECT_EQ(r.out, "VEMBRO: Error opening linkfile " + upper + "\n");
        EXPECT_EQ(r.err, "VEMBRO: FOO.A86 not assembled: cannot open linkfile " + upper + ": " +
                             (link == std::string("adir") ? "Is a directory"
                                                          : "No such file or directory") +
                             "\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(ws.a86_runs().empty());
        EXPECT_EQ(ws.mtime("FOO.COM"), std::make_pair(1000LL, 0L)) << "not passed as current";
    }
}

TEST(VembroBuildErrors, AMissingLinkFileDeepInAChain) {
    Workspace ws;
    ws.write("FOO.A86", "#link b.x\n");
    // The first link file opens and is scanned, so the failure comes one level down. The message
    // names c.x, the file that is missing, and not the source or b.x that led to it.
    ws.write("b.x", "#link c.x\n");
    RunResult r = ws.run({"FOO.A86"});
    EXPECT_EQ(r.out, "VEMBRO: Error opening linkfile C.X\n");
    EXPECT_TRUE(ws.a86_runs().empty());
}

TEST(VembroBuildErrors, ASourceThatDoesNotOpenIsNamedInUpperCaseWithItsBlank) {
    Workspace ws;
    ws.make_dir("src");
    ws.write("src/foo.a86", "");
    // The pattern finds src/foo.a86, but the tool then opens the bare name foo.a86 in the current
    // directory, where there is none. Standard output gives the name in upper case with a blank
    // before the line end; the error stream keeps its case.
    RunResult r = ws.run({"src/*.A86"});
    EXPECT_EQ(r.out, "VEMBRO: Error opening sourcefile FOO.A86 \n");
    EXPECT_EQ(r.err, "VEMBRO: foo.a86 not assembled: cannot open it: No such file or directory\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(ws.a86_runs().empty());
}

TEST(VembroBuildErrors, LinkCyclesEndWithAMessage) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        // Only the end of the message, which quotes the name as the link word spells it: foo.a86
        // is reported in lower case though it was matched to FOO.A86 regardless of case.
        const char* err;
    } cases[] = {
        {"the source links itself",
         {{"FOO.A86", "#link FOO.A86\n"}},
         "linkfile FOO.A86 was read before"},
        {"itself in another case",
         {{"FOO.A86", "#link foo.a86\n"}},
         "linkfile foo.a86 was read before"},
        {"two files link each other",
         {{"FOO.A86", "#link b.x\n"}, {"b.x", "#link FOO.A86\n"}},
         "linkfile FOO.A86 was read before"},
        {"a link file links itself",
         {{"FOO.A86", "#link b.x\n"},
          {"b.x", "#link c.x\n"},
          {"c.x", "#include c.inc #link c.x\n"}},
         "linkfile c.x was read before"},
    };
    for (const auto& c : cases) {
        Workspace ws;
        for (const auto& [name, content] : c.files) ws.write(name, content);
        RunResult r = ws.run({"FOO.A86"});
        EXPECT_EQ(r.err, std::string("VEMBRO: FOO.A86 not assembled: link cycle: ") + c.err + "\n")
            << c.what;
        // Unlike a link file that does not open, a cycle leaves standard output empty and is told
        // on the error stream alone.
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_TRUE(ws.a86_runs().empty()) << c.what;
    }
}

// Names of n characters, distinct by their first letter.
static std::string name_of(char first, size_t n) {
    // n must be at least 1: for 0 the unsigned n - 1 wraps to the largest size_t and the string
    // constructor throws. name_of('a', 3) gives "axx".
    return first + std::string(n - 1, 'x');
}

// A row fills either command or err and leaves the other empty. The test reads an empty command as
// no run at all and an empty err as a build that went through with status 255.
struct CapacityCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files; // the first is the source
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string command; // the A86 run when it fits; empty when it must not run
    std::string err;     // the message when it does not fit
};

static std::vector<CapacityCase> capacity_cases() {
    const std::string opt122 = "+O" + std::string(120, 'x'), opt123 = opt122 + "x";
    std::string five_includes, includes_on_line, six_includes;
    // Five names of 50 characters, each followed by a blank, make 5 * 51 = 255, exactly the limit
    // of the include list. The sixth name, a single f, goes past it. These files are never
    // created, since include names are only passed on.
    for (char c = 'a'; c < 'f'; ++c) {
        five_includes += "#include " + name_of(c, 50) + "\n";
        includes_on_line += name_of(c, 50) + " ";
    }
    six_includes = five_includes + "#include f\n";
    // Two names with a blank after each take 2 * 63 = 126 characters and fit in 127; the third
    // would bring the list to 189. Link files are read, so the rows must create them.
    const std::string link62a = name_of('a', 62), link62b = name_of('b', 62),
                      link62c = name_of('c', 62);
    // The link name sets the length of the command line: "A86 " 4, option word and blank 123,
    // includes 255, "F.A86 " 6, link name and blank 118, "F.COM" 5, together 511. With link118 it
    // is 512, while each part still keeps within its own limit.
    const std::string word127 = std::string(127, '-'), link117 = name_of('l', 117),
                      link118 = name_of('m', 118);
    // The dot comes second so that the output name is just F.COM; a long stem would run into the
    // limit of 15 characters for output names first.
    const std::string name126 = "F." + std::string(124, 'x'), name127 = name126 + "x";
    const std::string inc63 = std::string(63, 'i');
    return {
        {"option word of 122 characters",
         {{"FOO.A86", ""}},
         {opt122, "FOO.A86"},
         {},
         "A86 " + opt122 + " FOO.A86 FOO.OBJ",
         ""},
        {"option word of 123 characters",
         {{"FOO.A86", ""}},
         {opt123, "FOO.A86"},
         {},
         "",
         "VEMBRO: Nothing assembled: the option word is longer than 122 characters\n"},
        {"source pattern of 128 characters",
         {{"FOO.A86", ""}},
         {"FOO.A86" + std::string(121, '*')},
         {},
         "",
         "VEMBRO: Nothing assembled: the source pattern is longer than 127 characters\n"},
        {"A86INC of 63 characters",
         {{"FOO.A86", "#include x\n"}},
         {"FOO.A86"},
         {"A86INC=" + inc63},
         "A86 " + inc63 + "x FOO.A86 FOO.COM",
         ""},
        {"A86INC of 64 characters",
         {{"FOO.A86", ""}},
         {"FOO.A86"},
         {"A86INC=" + inc63 + "i"},
         "",
         "VEMBRO: FOO.A86 not assembled: A86INC is longer than 63 characters\n"},
        {"word of 127 characters",
         {{"FOO.A86", word127 + "\n#include " + word127 + "\n"}},
         {"FOO.A86"},
         {},
         "A86 " + word127 + " FOO.A86 FOO.COM",
         ""},
        {"include name of 128 characters",
         {{"FOO.A86", "#include " + word127 + "-\n"}},
         {"FOO.A86"},
         {},
         "",
         "VEMBRO: FOO.A86 not assembled: a file name in FOO.A86 is longer than 127 characters\n"},
        {"link name of 128 characters",
         {{"FOO.A86", "#link " + word127 + "-\n"}},
         {"FOO.A86"},
         {},
         "",
         "VEMBRO: FOO.A86 not assembled: a file name in FOO.A86 is longer than 127 characters\n"},
        {"name of 128 characters in a link file",
         {{"FOO.A86", "#link b.x\n"}, {"b.x", "#include " + word127 + "x\n"}},
         {"FOO.A86"},
         {},
         "",
         "VEMBRO: FOO.A86 not assembled: a file name in b.x is longer than 127 characters\n"},
        {"include list of 255 characters",
         {{"FOO.A86", five_includes}},
         {"FOO.A86"},
         {},
         "A86 " + includes_on_line + "FOO.A86 FOO.COM",
         ""},
        {"include list past 255 characters",
         {{"FOO.A86", six_includes}},
         {"FOO.A86"},
         {},
         "",
         "VEMBRO: FOO.A86 not assembled: the include files exceed 255 characters at f\n"},
        {"link list of 126 characters",
         {{"FOO.A86", "#link " + link62a}, {link62a, "#link " + link62b}, {link62b, ""}},
         {"FOO.A86"},
         {},
         "A86 FOO.A86 " + link62a + " " + link62b + " FOO.COM",
         ""},
        {"link list past 127 characters",
         {{"FOO.A86", "#link " + link62a},
          {link62a, "#link " + link62b},
          {link62b, "#link " + link62c},
          {link62c, ""}},
         {"FOO.A86"},
         {},
         "",
         "VEMBRO: FOO.A86 not assembled: the link files exceed 127 characters at " + link62c +
             "\n"},
        {"command line of 511 characters",
         {{"F.A86", five_includes + "#link " + link117}, {link117, ""}},
         {std::string(122, 'x'), "F.A86"},
         {},
         "A86 " + std::string(122, 'x') + " " + includes_on_line + "F.A86 " + link117 + " F.COM",
         ""},
        {"command line of 512 characters",
         {{"F.A86", five_includes + "#link " + link118}, {link118, ""}},
         {std::string(122, 'x'), "F.A86"},
         {},
         "",
         "VEMBRO: F.A86 not assembled: its command line exceeds 511 characters\n"},
        {"output name of 16 characters",
         {{"ABCDEFGHIJKL.A86", ""}},
         {"ABCDEFGHIJKL.A86"},
         {},
         "",
         "VEMBRO: ABCDEFGHIJKL.A86 not assembled: its output name ABCDEFGHIJKL.COM is longer than "
         "15 "
         "characters\n"},
        {"source name of 126 characters",
         {{name126, ""}},
         {name126},
         {},
         "A86 " + name126 + " F.COM",
         ""},
        {"source name of 127 characters",
         {{name127, ""}},
         {name127},
         {},
         "",
         "VEMBRO: " + name127 + " not assembled: its name is longer than 126 characters\n"},
    };
}

TEST(VembroBuildErrors, InputPastACapacityIsRefusedAndInputThatFitsRuns) {
    for (const CapacityCase& c : capacity_cases()) {
        // A new workspace for each row, so no module left by an earlier row can make FOO.A86 count
        // as up to date.
        Workspace ws;
        for (const auto& [name, content] : c.files) ws.write(name, content);
        RunResult r = ws.run(c.args, c.env);
        std::vector<std::string> runs;
        if (!c.command.empty()) runs.push_back(a86_run(c.command));
        EXPECT_EQ(ws.a86_runs(), runs) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.err.empty() ? 255 : 2) << c.what;
    }
}
