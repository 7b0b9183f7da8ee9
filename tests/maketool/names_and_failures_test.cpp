// Names the A86 command line cannot pass, a source saved while A86 runs, A86 ended by a
// signal, a stamp that cannot be set, and what reaches a log or a closed descriptor:
// each is told on standard error, and none leaves a module passing as current.

#include "vembro_harness.h"

#include <gtest/gtest.h>

using Files = std::vector<std::pair<std::string, std::string>>; // name, content

// Each row drives two identical runs in one fresh workspace. The expected status is not stored,
// because it follows from err: 2 when err has text, 255 when it is empty.
struct TroubleCase {
    const char* what;
    // Must not be empty, since the test takes front() to stamp the source. Further entries, such
    // as the link file b.x, keep the time they were written.
    Files files; // the first is the source named in args
    std::vector<std::string> args;
    std::vector<std::string> env;      // also what makes the stand-in misbehave
    std::vector<std::string> commands; // the A86 runs
    std::string out, err;
    // False does not always mean a failed build. When the source is saved while A86 runs, the
    // first run ends with 255 and no message, yet the module must still count as out of date.
    bool current_after; // the next run finds the module up to date; else it does all again
};

// An empty commands list means that A86 must not be started at all. Some literals are split
// because a hex escape takes in every hex digit after it: "\xbc" directly followed by "bung" would
// swallow the b. Doubled backslashes in err are the escaped form that the program prints, so
// "\\x09" stands for four visible characters.
static const TroubleCase trouble_cases[] = {
    {"a source name with a blank",
     {{"my prog.a86", ""}},
     {"my prog.a86"},
     {},
     {},
     "",
     "VEMBRO: my prog.a86 not assembled: its name holds a blank\n",
     false},
    {"a source name with a tab and +O, shown as \\x09",
     {{"a\t+O.a86", ""}},
     {"a*.a86"},
     {},
     {},
     "",
     "VEMBRO: a\\x09+O.a86 not assembled: its name holds a tab\n",
     false},
    {"a source name with an escape sequence, shown harmless",
     {{"b\x1b[2J.a86", ""}},
     {"b*.a86"},
     {},
     {},
     "",
     "VEMBRO: b\\x1B[2J.a86 not assembled: its name holds a control character\n",
     false},
    {"bytes past 0x7F are ordinary letters of a name",
     {{"\xc3\xbc"
       "bung.a86",
       ""}},
     {"*.a86"},
     {},
     {"A86 \xc3\xbc"
      "bung.a86 \xc3\xbc"
      "bung.COM"},
     "A86 ran\n",
     "",
     true},
    {"A86INC with a blank",
     {{"FOO.A86", "#include x.inc\n"}},
     {"FOO.A86"},
     {"A86INC=/opt/my inc/"},
     {},
     "",
     "VEMBRO: FOO.A86 not assembled: A86INC holds a blank\n",
     false},
    {"A86INC with a tab",
     {{"FOO.A86", ""}},
     {"FOO.A86"},
     {"A86INC=inc\t+O"},
     {},
     "",
     "VEMBRO: FOO.A86 not assembled: A86INC holds a tab\n",
     false},
    {"an include name with a control character",
     {{"FOO.A86", "#include a\x01"
                  "b.inc\n"}},
     {"FOO.A86"},
     {},
     {},
     "",
     "VEMBRO: FOO.A86 not assembled: include file a\\x01b.inc holds a control character\n",
     false},
    {"a link name with DEL, not opened",
     {{"FOO.A86", "#link io\x7f.a86\n"}, {"io\x7f.a86", ""}},
     {"FOO.A86"},
     {},
     {},
     "",
     "VEMBRO: FOO.A86 not assembled: linkfile io\\x7F.a86 holds a control character\n",
     false},
    {"an include name with a control character in a link file",
     {{"FOO.A86", "#link b.x\n"}, {"b.x", "#include \x02\n"}},
     {"FOO.A86"},
     {},
     {},
     "",
     "VEMBRO: FOO.A86 not assembled: include file \\x02 holds a control character\n",
     false},
    {"the source saved while A86 runs",
     {{"FOO.A86", ""}},
     {"FOO.A86"},
     {"A86_TOUCH=FOO.A86"},
     {"A86 FOO.A86 FOO.COM"},
     "A86 ran\n",
     "",
     false},
    {"A86 ended by SIGSEGV",
     {{"FOO.A86", ""}},
     {"FOO.A86"},
     {"A86_SIGNAL=SEGV"},
     {"A86 FOO.A86 FOO.COM"},
     "A86 ran\n",
     "VEMBRO: FOO.A86 not assembled: A86 ended by signal 11\n",
     false},
    {"A86 ended by SIGKILL",
     {{"FOO.A86", ""}},
     {"+O", "FOO.A86"},
     {"A86_SIGNAL=KILL"},
     {"A86 +O FOO.A86 FOO.OBJ"},
     "A86 ran\n",
     "VEMBRO: FOO.A86 not assembled: A86 ended by signal 9\n",
     false},
};

// Passes each expected command through a86_run, so that a row can be compared with the whole of
// a86_runs(), order and count included. An empty list gives an empty result, which demands that no
// run took place.
static std::vector<std::string> runs_of(const std::vector<std::string>& commands) {
    std::vector<std::string> runs;
    for (const std::string& c : commands) runs.push_back(a86_run(c));
    return runs;
}

// The first run checks what is told, the second what was left on disk. A failure that left a
// module looking current would show up only in the second, as a missing A86 run.
TEST(VembroNamesAndFailures, EachIsToldAndNoModulePassesAsCurrent) {
    for (const TroubleCase& c : trouble_cases) {
        Workspace ws;
        for (const auto& [name, content] : c.files) ws.write(name, content);
        // A fixed time, different from the 1800000000 that A86_TOUCH gives a source, so that a
        // save during the build surely changes the stamp.
        ws.set_mtime(c.files.front().first, 1700000000, 0);
        RunResult r = ws.run(c.args, c.env);
        EXPECT_EQ(ws.a86_runs(), runs_of(c.commands)) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // A source saved during the build has an empty err and so expects 255, although its module
        // is already out of date.
        EXPECT_EQ(r.status, c.err.empty() ? 255 : 2) << c.what;
        // Without this the list would still hold the first run's commands, and the checks below
        // could not tell whether A86 ran again.
        ws.forget_runs();
        r = ws.run(c.args, c.env);
        if (c.current_after) {
            EXPECT_TRUE(ws.a86_runs().empty()) << c.what;
            // Only part of the line is looked for, because the module's name differs from row to
            // row.
            EXPECT_NE(r.out.find("is up to date"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(ws.a86_runs(), runs_of(c.commands)) << c.what << ", second run";
            EXPECT_EQ(r.err, c.err) << c.what << ", second run";
        }
    }
}

// The table above checks escaping in messages on standard error; this checks the line on standard
// output, which names the module and not the source.
TEST(VembroNamesAndFailures, ControlBytesOfANameShowEscapedOnEveryLine) {
    Workspace ws;
    ws.built("b\x1b[2J.a86", "b\x1b[2J.COM");
    RunResult r = ws.run({"b*.a86"});
    EXPECT_EQ(r.out, "VEMBRO: File b\\x1B[2J.COM is up to date\n");
    EXPECT_EQ(r.status, 255);
}

TEST(VembroNamesAndFailures, TheModuleGetsTheStampTheBuildStartedFrom) {
    Workspace ws;
    ws.write("FOO.A86", "");
    // The 5 nanoseconds show that the module gets the full time and not just whole seconds.
    ws.set_mtime("FOO.A86", 1700000000, 5);
    ws.run({"FOO.A86"}, {"A86_TOUCH=FOO.A86"});
    // Proves that the source really changed during the build. Without that, the next check could
    // not tell the time at the start from the time at the end.
    EXPECT_EQ(ws.mtime("FOO.A86"), std::make_pair(1800000000LL, 0L));
    EXPECT_EQ(ws.mtime("FOO.COM"), std::make_pair(1700000000LL, 5L));
}

TEST(VembroNamesAndFailures, AStampThatCannotBeSetIsTold) {
    Workspace ws;
    ws.write("FOO.A86", "");
    ws.write("FOO.COM", "old module\n");
    // The old time differs from the source's, so the run has to call A86 and does not pass FOO.COM
    // as up to date.
    ws.set_mtime("FOO.COM", 1000, 0);
    // A86 can add to an append-only module, but nobody can set its time.
    if (!set_append_only(ws.path("FOO.COM"), true))
        GTEST_SKIP() << "no append-only files here (needs root and a file system that has them)";
    RunResult r = ws.run({"FOO.A86"}, {"A86_APPEND=1"});
    const auto module_time = ws.mtime("FOO.COM");
    // An append-only file cannot be deleted, so the flag has to go before the workspace is cleared
    // away. The time was read first, while the file was still as the run left it.
    set_append_only(ws.path("FOO.COM"), false);
    EXPECT_EQ(r.out, "A86 ran\n");
    EXPECT_EQ(r.err, "VEMBRO: cannot give FOO.COM the time of FOO.A86: Operation not permitted\n");
    EXPECT_EQ(r.status, 2);
    // With unequal times the module does not pass as current, even though A86 wrote it without an
    // error.
    EXPECT_NE(module_time, ws.mtime("FOO.A86"));
}

// Takes one source through each outcome: A is current, B C is refused, D is built, E lacks its
// link file and G names a file that is too long. A message held back in a buffer while A86 or the
// other stream writes would come out of place.
TEST(VembroNamesAndFailures, ALogOfBothStreamsReadsInTheOrderOfTheSources) {
    Workspace ws;
    for (const char* name : {"A.A86", "B C.A86", "D.A86"}) ws.write(name, "");
    ws.write("E.A86", "#link gone.x\n");
    // 128 characters, one more than the 127 that a file name may have.
    ws.write("G.A86", "#include " + std::string(128, 'g') + "\n");
    ws.write("A.COM", "");
    ws.set_mtime("A.A86", 1700000000, 0);
    ws.set_mtime("A.COM", 1700000000, 0);
    RunResult r = ws.run({"*.a86"}, {}, Workspace::Outputs::merged);
    EXPECT_EQ(r.out, "VEMBRO: File A.COM is up to date\n"
                     "VEMBRO: B C.A86 not assembled: its name holds a blank\n"
                     "A86 ran\n"
                     "VEMBRO: Error opening linkfile GONE.X\n"
                     "VEMBRO: E.A86 not assembled: cannot open linkfile GONE.X: No such file or "
                     "directory\n"
                     "VEMBRO: G.A86 not assembled: a file name in G.A86 is longer than 127 "
                     "characters\n");
}

// The system gives a newly opened file the lowest free descriptor. With 1 or 2 closed at the
// start, a source or module could get that number, and messages meant for the stream would land in
// the file.
TEST(VembroNamesAndFailures, AClosedStandardDescriptorTakesNoFile) {
    const struct {
        Workspace::Outputs outputs;
        const char* out; // what still reaches standard output
        const char* err; // and standard error
    } cases[] = {
        {Workspace::Outputs::stdout_closed, "",
         "VEMBRO: B C.A86 not assembled: its name holds a blank\n"},
        {Workspace::Outputs::stderr_closed, "VEMBRO: File A.COM is up to date\nA86 ran\n", ""},
    };
    for (const auto& c : cases) {
        Workspace ws;
        for (const char* name : {"A.A86", "B C.A86", "D.A86"}) ws.write(name, "nop\n");
        ws.write("A.COM", "module\n");
        ws.set_mtime("A.A86", 1700000000, 0);
        ws.set_mtime("A.COM", 1700000000, 0);
        const std::string fds = ws.path("fds.txt");
        RunResult r = ws.run({"*.a86"}, {"A86_FDS=" + fds}, c.outputs);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2); // the source with a blank was not built
        EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run("A86 D.A86 D.COM")});
        // A86 got them open too, so that its own files do not become its output.
        EXPECT_EQ(ws.read("fds.txt"), "0 1 2 ");
        // Any message that went into a source by way of a reused descriptor would change its text.
        for (const char* source : {"A.A86", "B C.A86", "D.A86"})
            EXPECT_EQ(ws.read(source), "nop\n");
        for (const char* module : {"A.COM", "D.COM"}) EXPECT_EQ(ws.read(module), "module\n");
        EXPECT_EQ(ws.mtime("D.COM"), ws.mtime("D.A86"));
    }
}
