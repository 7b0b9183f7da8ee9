// The up-to-date test on full-precision stamps, the stamp copy after a build, and
// what a failed build leaves for the next run.

#include "vembro_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Sets up sources and modules with chosen modification times in a fresh Workspace, runs vembro
// there and compares its messages, its exit status and the log of A86 runs with what is expected.
// A module counts as current when its stamp equals its source's to the nanosecond, and a
// successful build ends with the source's stamp on the module. Files, stamps and the log last from
// one run to the next in the same Workspace, so many tests run twice and expect the second run to
// find nothing to do. The log only grows until forget_runs removes it, so counts taken after a
// second run cover both.
static const long long source_sec = 1700000000;
// Not zero, so that a comparison or a copy that kept whole seconds only would be noticed.
static const long source_nsec = 123456789;

// A source FOO.A86 with a fixed stamp, and its module FOO.COM from an earlier build.
static void old_build(const Workspace& ws, long long module_sec, long module_nsec) {
    ws.write("FOO.A86", "nop\n");
    // The stamp has to be set after the write, which itself changes the file's time.
    ws.set_mtime("FOO.A86", source_sec, source_nsec);
    ws.write("FOO.COM", "old module\n");
    ws.set_mtime("FOO.COM", module_sec, module_nsec);
}

TEST(VembroUpToDate, AModuleWithTheSourcesStampIsUpToDate) {
    Workspace ws;
    old_build(ws, source_sec, source_nsec);
    RunResult r = ws.run({"FOO.A86"});
    EXPECT_EQ(r.out, "VEMBRO: File FOO.COM is up to date\n");
    EXPECT_EQ(r.err, "");
    // In these tests 255 goes with a run that had nothing to refuse or report, whether modules
    // were built or already current; 2 goes with a source that was not assembled.
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(ws.a86_runs().empty());
}

TEST(VembroUpToDate, AnyOtherStampOrNoModuleBuildsAndTheNextRunFindsItUpToDate) {
    const struct {
        const char* what;
        long long sec;
        // A negative value marks the case without a module.
        long nsec;
    } cases[] = {
        {"two seconds later", source_sec + 2, source_nsec},
        {"two seconds earlier", source_sec - 2, source_nsec},
        {"one nanosecond later", source_sec, source_nsec + 1},
        {"missing", 0, -1},
    };
    for (const auto& c : cases) {
        Workspace ws;
        // The missing module is first created like the others, with 0 in place of -1, since
        // utimensat rejects a negative nanosecond count and set_mtime would then fail the test.
        old_build(ws, c.sec, c.nsec < 0 ? 0 : c.nsec);
        if (c.nsec < 0) std::remove(ws.path("FOO.COM").c_str());
        RunResult r = ws.run({"FOO.A86"});
        EXPECT_EQ(r.out, "A86 ran\n") << c.what;
        EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run("A86 FOO.A86 FOO.COM")})
            << c.what;
        EXPECT_EQ(ws.mtime("FOO.COM"), ws.mtime("FOO.A86")) << c.what;
        r = ws.run({"FOO.A86"});
        EXPECT_EQ(r.out, "VEMBRO: File FOO.COM is up to date\n") << c.what;
        // The log was not cleared, so a size still at 1 means that the second run started no A86.
        EXPECT_EQ(ws.a86_runs().size(), 1u) << c.what;
    }
}

TEST(VembroUpToDate, TouchingOneSourceRebuildsJustThatOne) {
    Workspace ws;
    for (const char* name : {"A.A86", "B.A86", "C.A86"}) ws.write(name, "");
    // No shell is involved, so vembro receives the pattern itself and must match it against the
    // upper-case names.
    ws.run({"*.a86"});
    // Without this the log would still hold the three builds of the first run.
    ws.forget_runs();
    // Only B.A86 now differs from its module, which still carries the stamp copied in the first
    // run.
    ws.set_mtime("B.A86", source_sec, source_nsec);
    RunResult r = ws.run({"*.a86"});
    // Standard output is flushed before A86 starts, so the messages keep their order.
    EXPECT_EQ(r.out,
              "VEMBRO: File A.COM is up to date\nA86 ran\nVEMBRO: File C.COM is up to date\n");
    EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run("A86 B.A86 B.COM")});
    EXPECT_EQ(ws.mtime("B.COM"), std::make_pair(source_sec, source_nsec));
}

TEST(VembroUpToDate, AReadOnlySourceIsBuiltAndItsStampCopied) {
    Workspace ws;
    // The module is given another time so that a build is due.
    old_build(ws, source_sec + 2, 0);
    // Comes last because old_build has to write the source first. The build needs only to read the
    // source's stamp; it is the module whose time is set.
    chmod(ws.path("FOO.A86").c_str(), 0444);
    ws.run({"FOO.A86"});
    EXPECT_EQ(ws.a86_runs().size(), 1u);
    EXPECT_EQ(ws.mtime("FOO.COM"), std::make_pair(source_sec, source_nsec));
}

TEST(VembroUpToDate, TheModuleIsFoundWhateverTheCaseOfItsName) {
    Workspace ws;
    ws.write("foo.a86", "");
    ws.set_mtime("foo.a86", source_sec, source_nsec);
    // There is no FOO.A86 here to claim this module, so it counts as that of foo.a86 despite the
    // spelling.
    ws.write("FOO.com", "");
    ws.set_mtime("FOO.com", source_sec, source_nsec);
    RunResult r = ws.run({"foo.a86"});
    EXPECT_EQ(r.out, "VEMBRO: File foo.COM is up to date\n");
    // Makes the found module stale, so that the next run builds and a second file, foo.COM,
    // appears beside FOO.com.
    ws.set_mtime("FOO.com", source_sec + 2, 0);
    ws.run({"foo.a86"});
    // The stand-in wrote foo.COM itself; the stamp went onto the exact name.
    EXPECT_EQ(ws.mtime("foo.COM"), std::make_pair(source_sec, source_nsec));
}

TEST(VembroUpToDate, AModuleWrittenInAnotherCaseGetsTheStamp) {
    for (const char* written : {"FOO.COM", "foo.com", "Foo.Com"}) {
        Workspace ws;
        ws.write("foo.a86", "");
        ws.set_mtime("foo.a86", source_sec, source_nsec);
        ws.run({"foo.a86"}, {std::string("A86_MODULE=") + written});
        EXPECT_EQ(ws.mtime(written), std::make_pair(source_sec, source_nsec)) << written;
        RunResult r = ws.run({"foo.a86"});
        EXPECT_EQ(r.out, "VEMBRO: File foo.COM is up to date\n") << written;
    }
}

TEST(VembroUpToDate, SourcesDifferingInCaseOnlyEachGetTheirOwnModule) {
    const struct {
        const char* what;
        std::vector<std::string> modules; // there before the run, with the sources' stamp
        std::string pattern;
        std::string out;
        // In the order of the runs: FOO.A86 comes before foo.a86, as upper-case letters sort first
        // in ASCII.
        std::vector<std::string> commands;
    } cases[] = {
        {"no module yet",
         {},
         "*.a86",
         "A86 ran\nA86 ran\n",
         {"A86 FOO.A86 FOO.COM", "A86 foo.a86 foo.COM"}},
        {"one module there, as after a checkout",
         {"FOO.COM"},
         "*.a86",
         "VEMBRO: File FOO.COM is up to date\nA86 ran\n",
         {"A86 foo.a86 foo.COM"}},
        {"the other one there",
         {"foo.COM"},
         "*.a86",
         "A86 ran\nVEMBRO: File foo.COM is up to date\n",
         {"A86 FOO.A86 FOO.COM"}},
        {"the source named alone; the other still owns its module",
         {"FOO.COM"},
         "foo.a86",
         "A86 ran\n",
         {"A86 foo.a86 foo.COM"}},
        {"a module in a third spelling belongs to neither",
         {"Foo.Com"},
         "*.a86",
         "A86 ran\nA86 ran\n",
         {"A86 FOO.A86 FOO.COM", "A86 foo.a86 foo.COM"}},
    };
    for (const auto& c : cases) {
        Workspace ws;
        for (const std::string& name : c.modules) {
            ws.write(name, "old module\n");
            // With the sources' own stamp, a module matched without regard to case would pass as
            // current for the wrong source. With FOO.COM there and foo.a86 named alone, for
            // example, the run must still build foo.COM.
            ws.set_mtime(name, source_sec, source_nsec);
        }
        for (const char* name : {"FOO.A86", "foo.a86"}) {
            ws.write(name, "");
            ws.set_mtime(name, source_sec, source_nsec);
        }
        RunResult r = ws.run({c.pattern});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 255) << c.what;
        std::vector<std::string> runs;
        for (const std::string& command : c.commands) runs.push_back(a86_run(command));
        EXPECT_EQ(ws.a86_runs(), runs) << c.what;
        r = ws.run({c.pattern});
        EXPECT_EQ(r.out.find("A86 ran"), std::string::npos) << c.what << ": all current now";
        for (const char* module : {"FOO.COM", "foo.COM"}) {
            // With the pattern foo.a86 the run does not cover FOO.A86, so only foo.COM is checked.
            if (c.pattern != "*.a86" && module == std::string("FOO.COM")) continue;
            EXPECT_EQ(ws.mtime(module), std::make_pair(source_sec, source_nsec))
                << c.what << ", " << module;
        }
    }
}

TEST(VembroUpToDate, AModuleThatIsTheFileOfAnotherSourcesModuleIsRefused) {
    // Two names of one file, as a file system that ignores case shows FOO.COM and foo.COM.
    Workspace ws;
    for (const char* name : {"FOO.A86", "foo.a86"}) ws.write(name, "");
    ws.write("FOO.COM", "old module\n");
    // Far from the source's time, so FOO.A86 is built in the first run.
    ws.set_mtime("FOO.COM", 1000, 0);
    ASSERT_EQ(link(ws.path("FOO.COM").c_str(), ws.path("foo.COM").c_str()), 0);
    RunResult r = ws.run({"*.a86"});
    EXPECT_EQ(r.out, "A86 ran\n");
    EXPECT_EQ(r.err, "VEMBRO: foo.a86 not assembled: its module foo.COM is the file FOO.COM of "
                     "FOO.A86 (names differing in case only are one file here)\n");
    // One refused source is enough for status 2, even though FOO.A86 was built.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run("A86 FOO.A86 FOO.COM")});
    // Also when FOO.COM is current and foo.COM would pass for it.
    ws.set_mtime("foo.a86", ws.mtime("FOO.A86").first, ws.mtime("FOO.A86").second);
    r = ws.run({"*.a86"});
    EXPECT_EQ(r.out, "VEMBRO: File FOO.COM is up to date\n");
    EXPECT_NE(r.err.find("foo.a86 not assembled"), std::string::npos);
    EXPECT_EQ(r.status, 2);
}

TEST(VembroUpToDate, AFailedBuildLeavesTheOldModuleOutOfDate) {
    const struct {
        const char* what;
        std::vector<std::string> env;
    } cases[] = {
        {"A86 reports failure", {"A86_STATUS=1"}},
        {"A86 succeeds but writes no module", {"A86_NO_MODULE=1"}},
        {"A86 is not on PATH", {"PATH=/nonexistent"}},
    };
    for (const auto& c : cases) {
        Workspace ws;
        old_build(ws, source_sec + 2, 0);
        ws.run({"FOO.A86"}, c.env);
        EXPECT_NE(ws.mtime("FOO.COM"), std::make_pair(source_sec, source_nsec)) << c.what;
        RunResult r = ws.run({"FOO.A86"}, c.env);
        EXPECT_EQ(r.out.find("up to date"), std::string::npos) << c.what;
    }
}

TEST(VembroUpToDate, AnA86ThatCannotBeStartedIsReported) {
    Workspace ws;
    ws.write("FOO.A86", "");
    RunResult r = ws.run({"FOO.A86"}, {"PATH=/nonexistent"});
    EXPECT_EQ(r.err,
              "VEMBRO: FOO.A86 not assembled: cannot start A86: No such file or directory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(ws.exists("FOO.COM"));
}

TEST(VembroUpToDate, TwoSourcesOfOneModuleNameAreToldAsSuch) {
    // a.a86 and a.b.a86 both give a.COM: the second is refused for that, not for case.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"*.a86"}, {"--jobs", "4", "*.a86"}}) {
        Workspace ws;
        // b.a86 sorts after the refused source and shows that the run goes on past it.
        for (const char* name : {"a.a86", "a.b.a86", "b.a86"}) ws.write(name, "");
        RunResult r = ws.run(args);
        // The argument count, 1 or 3, tells in a failure message which of the two lists was used.
        EXPECT_EQ(r.out, "A86 ran\nA86 ran\n") << args.size();
        EXPECT_EQ(r.err, "VEMBRO: a.b.a86 not assembled: its module a.COM is also the module of "
                         "a.a86\n")
            << args.size();
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(ws.a86_runs(), (std::vector<std::string>{a86_run("A86 a.a86 a.COM"),
                                                           a86_run("A86 b.a86 b.COM")}))
            << args.size();
        EXPECT_EQ(ws.mtime("a.COM"), ws.mtime("a.a86")) << args.size();
    }
}

TEST(VembroUpToDate, OneModuleNameStaysRefusedBesideSourcesThatDifferInCase) {
    // A.a86 has A.COM; a.a86 and a.b.a86 both give a.COM, whatever A.a86 claims.
    const struct {
        std::vector<std::string> args;
        bool equal_times; // a.b.a86 carries a.COM's time: it must not pass as up to date either
    } cases[] = {
        {{"*.a86"}, false},
        {{"--jobs", "4", "*.a86"}, false},
        {{"*.a86"}, true},
        {{"--jobs", "4", "*.a86"}, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.args.size()) + (c.equal_times ? ", equal" : "");
        Workspace ws;
        for (const char* name : {"A.a86", "a.a86", "a.b.a86"}) ws.write(name, "");
        RunResult r = ws.run(c.args);
        EXPECT_EQ(r.out, "A86 ran\nA86 ran\n") << what;
        EXPECT_EQ(r.err, "VEMBRO: a.b.a86 not assembled: its module a.COM is also the module of "
                         "a.a86\n")
            << what;
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(ws.a86_runs(), (std::vector<std::string>{a86_run("A86 A.a86 A.COM"),
                                                           a86_run("A86 a.a86 a.COM")}))
            << what;
        // Done after the first run, when a.COM has a.a86's stamp: a.b.a86 then matches a.COM by
        // time, and only the clash of names can keep it from passing as current.
        if (c.equal_times)
            ws.set_mtime("a.b.a86", ws.mtime("a.a86").first, ws.mtime("a.a86").second);
        // Lets the check for an empty log below speak for the second run alone.
        ws.forget_runs();
        r = ws.run(c.args);
        EXPECT_EQ(r.out, "VEMBRO: File A.COM is up to date\nVEMBRO: File a.COM is up to date\n")
            << what;
        EXPECT_EQ(r.err, "VEMBRO: a.b.a86 not assembled: its module a.COM is also the module of "
                         "a.a86\n")
            << what;
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_TRUE(ws.a86_runs().empty()) << what;
        EXPECT_EQ(ws.mtime("a.COM"), ws.mtime("a.a86")) << what;
    }
}
