// What a script sees: the exit status of a run and the line on standard error for each
// source that could not be built, with A86's own status; messages that cannot be written;
// names given without wildcards in a directory that cannot be listed; an A86 that is a
// script without "#!".

#include "vembro_harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(VembroExitStatus, TwoWhenASourceCouldNotBeBuiltAnd255WhenNothingFailed) {
    const struct {
        const char* what;
        std::vector<std::string> env; // what makes the stand-in fail for B.A86
        std::string err;
        int status;
    } cases[] = {
        {"every build succeeds", {}, "", 255},
        {"A86 exits with status 3",
         {"A86_STATUS=3"},
         "VEMBRO: B.A86 not assembled: A86 exited with status 3\n",
         2},
        {"A86 is killed",
         {"A86_SIGNAL=TERM"},
         "VEMBRO: B.A86 not assembled: A86 ended by signal 15\n",
         2},
        {"A86 exits with status 0 and writes no module",
         {"A86_NO_MODULE=1"},
         "VEMBRO: B.A86 not assembled: A86 exited with status 0 but wrote no B.COM\n",
         2},
        {"A86 exits with status 0 and leaves the old module",
         {"A86_NO_MODULE=1", "OLD=1"},
         "VEMBRO: B.A86 not assembled: A86 exited with status 0 but wrote no B.COM\n",
         2},
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.built("A.A86", "A.COM");
        ws.write("B.A86", "");
        if (c.env.size() > 1) {
            ws.write("B.COM", "old module\n");
            ws.set_mtime("B.COM", 1000, 0);
        }
        RunResult r = ws.run({"*.a86"}, c.env);
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, "VEMBRO: File A.COM is up to date\nA86 ran\n") << c.what;
    }
}

TEST(VembroExitStatus, AMessageThatCannotBeWrittenIsToldOnTheOtherStream) {
    Workspace ws;
    ws.built("A.A86", "A.COM");
    ws.write("B C.A86", "");
    Workspace::Launch launch;
    launch.outputs = Workspace::Outputs::stdout_full;
    RunResult r = ws.finish(ws.start({"A.A86"}, {}, launch));
    EXPECT_EQ(r.err, "VEMBRO: error writing to standard output: No space left on device\n");
    EXPECT_EQ(r.status, 2);
    launch.outputs = Workspace::Outputs::stderr_full;
    r = ws.finish(ws.start({"B*.A86"}, {}, launch));
    EXPECT_EQ(r.out, "VEMBRO: error writing to standard error: No space left on device\n");
    EXPECT_EQ(r.status, 2);
    // The usage text too.
    launch.outputs = Workspace::Outputs::stdout_full;
    r = ws.finish(ws.start({}, {}, launch));
    EXPECT_EQ(r.err, "VEMBRO: error writing to standard output: No space left on device\n");
    EXPECT_EQ(r.status, 2);
}

TEST(VembroExitStatus, ADirectoryThatCannotBeListedIsTold) {
    Workspace ws;
    ws.write("FOO.A86", "");
    const struct {
        const char* pattern;
        const char* err;
    } cases[] = {
        {"nodir/*.a86",
         "VEMBRO: Nothing assembled: cannot list nodir: No such file or directory\n"},
        {"FOO.A86/*", "VEMBRO: Nothing assembled: cannot list FOO.A86: Not a directory\n"},
        {"nodir/FOO.A86",
         "VEMBRO: Nothing assembled: cannot list nodir: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        RunResult r = ws.run({c.pattern});
        EXPECT_EQ(r.out, "") << c.pattern;
        EXPECT_EQ(r.err, c.err) << c.pattern;
        EXPECT_EQ(r.status, 2) << c.pattern;
    }
    EXPECT_TRUE(ws.a86_runs().empty());
}

// Runs a build in a work directory of mode 311, which its owner may search and write but
// not list: as ourselves when we are not root, else as nobody, since root is never
// refused a listing.
TEST(VembroExitStatus, ANameWithoutWildcardsIsFoundInADirectoryThatCannotBeListed) {
    Workspace ws;
    ws.write("FOO.A86", "#link IO.A86\n"); // as written: another case needs a listing
    ws.write("IO.A86", "");
    ws.write("BAR.A86", "");
    Workspace::Launch launch;
    if (geteuid() == 0) {
        launch.user = 65534; // nobody
        for (const std::string& path :
             {ws.root, ws.bin, ws.bin + "/A86", ws.work, ws.path("FOO.A86"), ws.path("IO.A86")})
            if (chown(path.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot chown " << path;
    }
    chmod(ws.work.c_str(), 0311);
    RunResult r = ws.finish(ws.start({"FOO.A86"}, {}, launch));
    if (r.status == -1 || r.status == 127) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(r.out, "A86 ran\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    r = ws.finish(ws.start({"FOO.A86"}, {}, launch));
    chmod(ws.work.c_str(), 0755);
    EXPECT_EQ(r.out, "VEMBRO: File FOO.COM is up to date\n");
    EXPECT_EQ(ws.a86_runs(), std::vector<std::string>{a86_run("A86 FOO.A86 IO.A86 FOO.COM")});
    // A wildcard needs the listing: told, not passed over in silence.
    chmod(ws.work.c_str(), 0311);
    r = ws.finish(ws.start({"*.a86"}, {}, launch));
    chmod(ws.work.c_str(), 0755);
    EXPECT_EQ(r.err, "VEMBRO: Nothing assembled: cannot list .: Permission denied\n");
    EXPECT_EQ(r.status, 2);
}

TEST(VembroExitStatus, AnA86ScriptWithoutAnInterpreterLineRunsThroughTheShell) {
    Workspace ws;
    std::ofstream(ws.bin + "/A86", std::ios::trunc)
        << "for last in \"$@\"; do :; done\nprintf 'plain script\\n' > \"$last\"\n";
    ws.write("FOO.A86", "");
    RunResult r = ws.run({"FOO.A86"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(ws.read("FOO.COM"), "plain script\n");
    EXPECT_EQ(ws.mtime("FOO.COM"), ws.mtime("FOO.A86"));
}
