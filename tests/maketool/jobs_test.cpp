// Several A86 runs at once (--jobs): what is told, built and stamped is what the run that
// builds one source after the other gives, whatever order the runs end in; an interrupt
// stops every A86 that runs. And --jobs on the command line.

#include "vembro_harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// An A86 that takes longer the earlier its module comes in the alphabet, so that runs
// started later end first; fails for the modules C and F; and writes to both of its
// streams before and after it sleeps. It logs its arguments as the harness's does, in one
// write, so that runs side by side do not mix their lines.
static const char slow_a86[] = R"(#!/bin/sh
line=$(for a in "$@"; do printf '[%s]' "$a"; done)
printf '%s\n' "$line" >> "$A86_LOG"
for last in "$@"; do :; done
echo "A86 begins $last"
echo "A86 warns of $last" >&2
case "$last" in
A.*) sleep 0.4 ;; B.*) sleep 0.3 ;; C.*|D.*) sleep 0.2 ;; *) sleep 0.05 ;;
esac
case "$last" in
C.*|F.*) echo "A86 fails on $last" >&2; exit 1 ;;
esac
printf 'module\n' > "$last"
echo "A86 ends $last"
)";

static void put_a86(const Workspace& ws, const char* script) {
    std::ofstream(ws.bin + "/A86") << script;
    chmod((ws.bin + "/A86").c_str(), 0755);
}

// Sources of every kind a run meets: built, failing, up to date, one whose link file is
// missing (nothing run), one naming an include file.
static void sources(const Workspace& ws) {
    for (const char* name : {"A.A86", "B.A86", "C.A86", "D.A86", "F.A86", "G.A86"})
        ws.write(name, "");
    ws.write("D.A86", "#include macros.inc\n");
    ws.built("E.A86", "E.COM");
    ws.write("H.A86", "#link gone.x\n");
    ws.write("I.A86", "");
}

// What a run left: each module's stamp, or none.
static std::vector<std::string> modules(const Workspace& ws) {
    std::vector<std::string> left;
    for (const char* m : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
        const std::string module = std::string(m) + ".COM";
        if (!ws.exists(module)) {
            left.push_back(module + " none");
            continue;
        }
        const bool current = ws.mtime(module) == ws.mtime(std::string(m) + ".A86");
        left.push_back(module + (current ? " current" : " stale"));
    }
    return left;
}

static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(VembroJobs, OutputStatusesAndStampsAreThoseOfTheRunOneAfterTheOther) {
    for (const Workspace::Outputs outputs :
         {Workspace::Outputs::separate, Workspace::Outputs::merged}) {
        Workspace serial_ws;
        put_a86(serial_ws, slow_a86);
        sources(serial_ws);
        const RunResult serial = serial_ws.run({"*.a86"}, {}, outputs);
        ASSERT_EQ(serial.status, 2);
        const std::vector<std::string> serial_modules = modules(serial_ws);
        const std::vector<std::string> serial_runs = sorted(serial_ws.a86_runs());
        const RunResult serial_again = serial_ws.run({"*.a86"}, {}, outputs);
        for (const std::vector<std::string>& jobs :
             {std::vector<std::string>{"--jobs", "4"}, {"--jobs=3"}, {"--jobs", "64"}}) {
            const std::string what =
                jobs.back() + (outputs == Workspace::Outputs::merged ? ", one file for both streams"
                                                                     : ", two files");
            Workspace ws;
            put_a86(ws, slow_a86);
            sources(ws);
            std::vector<std::string> args = jobs;
            args.push_back("*.a86");
            const RunResult r = ws.run(args, {}, outputs);
            EXPECT_EQ(r.out, serial.out) << what;
            EXPECT_EQ(r.err, serial.err) << what;
            EXPECT_EQ(r.status, serial.status) << what;
            EXPECT_EQ(modules(ws), serial_modules) << what;
            EXPECT_EQ(sorted(ws.a86_runs()), serial_runs) << what;
            // The next run finds the same modules current, and builds the failed ones again.
            const RunResult again = ws.run(args, {}, outputs);
            EXPECT_EQ(again.out, serial_again.out) << what;
            EXPECT_EQ(again.err, serial_again.err) << what;
            EXPECT_EQ(again.status, serial_again.status) << what;
        }
    }
}

// An A86 that writes its module, says so, and then waits, leaving its pid in
// $A86_HOLD_DIR/MODULE.pid, until $A86_HOLD_DIR/go exists; the module A is let through at once.
static const char held_a86[] = R"(#!/bin/sh
line=$(for a in "$@"; do printf '[%s]' "$a"; done)
printf '%s\n' "$line" >> "$A86_LOG"
for last in "$@"; do :; done
printf 'module\n' > "$last"
echo "A86 wrote $last"
[ "$last" = A.COM ] && exit 0
echo $$ > "$A86_HOLD_DIR/$last.tmp" && mv "$A86_HOLD_DIR/$last.tmp" "$A86_HOLD_DIR/$last.pid"
n=0
while [ ! -e "$A86_HOLD_DIR/go" ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n + 1)); done
)";

static pid_t held_pid(const std::string& file) {
    for (int tries = 0; tries < 3000 && !std::filesystem::exists(file); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return static_cast<pid_t>(std::atol(read_text(file).c_str()));
}

TEST(VembroJobs, AnInterruptStopsEveryA86ThatRunsAndRemovesTheirModules) {
    for (const int sig : {SIGTERM, SIGINT}) {
        Workspace ws;
        put_a86(ws, held_a86);
        for (const char* name : {"A.A86", "B.A86", "C.A86", "D.A86", "E.A86", "F.A86"})
            ws.write(name, "");
        ws.write("D.COM", "old module\n");
        ws.set_mtime("D.COM", 1000, 0);
        const std::string hold = ws.root + "/hold";
        std::filesystem::create_directory(hold);
        const Workspace::Running run =
            ws.start({"--jobs", "3", "*.a86"}, {"A86_HOLD_DIR=" + hold}, {});
        // A ends at once; B, C and D are held, and E waits for a place.
        std::vector<pid_t> held;
        for (const char* module : {"B.COM", "C.COM", "D.COM"}) {
            held.push_back(held_pid(hold + "/" + module + ".pid"));
            ASSERT_GT(held.back(), 0) << module;
        }
        kill(run.pid, sig);
        int status = 0;
        const RunResult r = ws.finish(run, &status);
        const std::string what = strsignal(sig);
        ASSERT_TRUE(WIFSIGNALED(status)) << what;
        EXPECT_EQ(WTERMSIG(status), sig) << what;
        for (const pid_t a86 : held)
            EXPECT_EQ(kill(a86, 0), -1) << what << ": A86 outlived the run";
        EXPECT_EQ(r.out, "A86 wrote A.COM\nA86 wrote B.COM\nA86 wrote C.COM\nA86 wrote D.COM\n")
            << what;
        EXPECT_EQ(r.err, "VEMBRO: Removing B.COM\nVEMBRO: Removing C.COM\nVEMBRO: Removing D.COM\n")
            << what;
        EXPECT_EQ(ws.mtime("A.COM"), ws.mtime("A.A86")) << what << ": A was built before";
        for (const char* module : {"B.COM", "C.COM", "D.COM", "E.COM", "F.COM"})
            EXPECT_FALSE(ws.exists(module)) << what << ", " << module;
        EXPECT_EQ(ws.a86_runs().size(), 4u) << what << ": nothing started after the signal";
    }
}

TEST(VembroJobs, TheCountIsAWholeNumberFromOneOn) {
    Workspace ws;
    ws.write("A.A86", "");
    ws.write("--jobs", "");
    const struct {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    } cases[] = {
        {{"--jobs", "0", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"0\"\n",
         1},
        {{"--jobs", "x", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"x\"\n",
         1},
        {{"--jobs", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"A.A86\"\n",
         1},
        {{"--jobs"}, "", "VEMBRO: --jobs takes a number from 1 to 256\n", 1},
        {{"--jobs="}, "", "VEMBRO: --jobs takes a number from 1 to 256, not \"\"\n", 1},
        {{"--jobs=-2", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"-2\"\n",
         1},
        {{"--jobs", "257", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"257\"\n",
         1},
        {{"--jobs", "2x", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"2x\"\n",
         1},
        {{"--dry-run", "--jobs", "+2", "A.A86"},
         "",
         "VEMBRO: --jobs takes a number from 1 to 256, not \"+2\"\n",
         1},
        {{"--jobs", "2", "A.A86"}, "A86 ran\n", "", 255},
        {{"--jobs=256", "A.A86"}, "A86 ran\n", "", 255},
        {{"--jobs", "02", "+O", "A.A86"}, "A86 ran\n", "", 255},
        {{"--dry-run", "--jobs", "2", "A.A86"}, "A86 A.A86 A.COM\n", "", 255},
        {{"--jobs", "2", "--dry-run", "A.A86"}, "A86 A.A86 A.COM\n", "", 255},
        {{"./--jobs"}, "A86 ran\n", "", 255},
        {{"--jobs", "2", "--jobs"}, "A86 ran\n", "", 255}, // once only: then a source
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        for (const char* module : {"A.COM", "A.OBJ", "--jobs.COM"})
            std::remove(ws.path(module).c_str());
        const RunResult r = ws.run(c.args);
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.status, c.status) << what;
    }
    // A count and no pattern: the usage text.
    const RunResult r = ws.run({"--jobs", "2"});
    EXPECT_EQ(r.out.rfind("VEMBRO V1.01  Make-Utility", 0), 0u);
    EXPECT_EQ(r.status, 1);
}

// An A86 that logs as the harness's does, but in one write, and tells and writes what it
// does; then, without starting any process of its own, it takes a moment to end.
static const char lasting_a86[] = R"(#!/bin/sh
line=
for a in "$@"; do line="$line[$a]"; done
printf '%s\n' "$line" >> "$A86_LOG"
for last in "$@"; do :; done
printf 'module\n' > "$last"
echo "A86 ran"
exec sleep 0.05
)";

TEST(VembroJobs, FewerRunAtOnceWhenDescriptorsRunShortAndTheRunIsThatOfOneAfterTheOther) {
    // Far more A86 runs allowed at once than 64 descriptors can serve, each needing its
    // output caught and its source read.
    const auto fill = [](const Workspace& ws) {
        for (int i = 0; i < 150; ++i) {
            char name[16];
            snprintf(name, sizeof name, "S%03d.A86", i);
            ws.write(name, i % 10 == 0 ? "#link L.X\n" : "");
        }
        ws.write("L.X", "#include macros.inc\n");
    };
    for (const Workspace::Outputs outputs :
         {Workspace::Outputs::separate, Workspace::Outputs::merged}) {
        Workspace::Launch launch;
        launch.outputs = outputs;
        launch.open_files = 64;
        Workspace serial_ws;
        fill(serial_ws);
        const RunResult serial = serial_ws.finish(serial_ws.start({"*.a86"}, {}, launch));
        ASSERT_EQ(serial.status, 255) << serial.err;
        Workspace ws;
        fill(ws);
        put_a86(ws, lasting_a86); // so that many are running when the next one is to start
        const RunResult r = ws.finish(ws.start({"--jobs", "256", "*.a86"}, {}, launch));
        const std::string notice = "VEMBRO: running fewer A86 at once than --jobs allows: "
                                   "Too many open files\n";
        const std::string what =
            outputs == Workspace::Outputs::merged ? "one file for both streams" : "two files";
        EXPECT_EQ(r.status, serial.status) << what << ": " << r.err.substr(0, 400);
        if (outputs == Workspace::Outputs::merged) {
            // The notice comes where the shortage was met, once.
            const size_t at = r.out.find(notice);
            ASSERT_NE(at, std::string::npos) << what;
            EXPECT_EQ(std::string(r.out).erase(at, notice.size()), serial.out) << what;
        } else {
            EXPECT_EQ(r.out, serial.out) << what;
            EXPECT_EQ(r.err, serial.err + notice) << what;
        }
        EXPECT_EQ(sorted(ws.a86_runs()), sorted(serial_ws.a86_runs())) << what;
        for (int i = 0; i < 150; ++i) {
            char module[16], source[16];
            snprintf(module, sizeof module, "S%03d.COM", i);
            snprintf(source, sizeof source, "S%03d.A86", i);
            ASSERT_TRUE(ws.exists(module)) << what << ", " << module;
            EXPECT_EQ(ws.mtime(module), ws.mtime(source)) << what << ", " << module;
        }
    }
}

TEST(VembroJobs, FewerRunAtOnceWhenProcessesRunShort) {
    // A user of its own, whose processes are only the run's (root is held to no such limit):
    // one no account has, and another for each test process, which may run side by side.
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as a user of its own";
    const int user = 200000 + getpid() % 100000;
    const auto fill = [&](const Workspace& ws) {
        for (int i = 0; i < 40; ++i) {
            char name[16];
            snprintf(name, sizeof name, "P%02d.A86", i);
            ws.write(name, "");
        }
        for (const std::string& path : {ws.root, ws.bin, ws.bin + "/A86", ws.work})
            ASSERT_EQ(chown(path.c_str(), user, user), 0) << path;
    };
    Workspace::Launch launch;
    launch.user = user;
    launch.processes = 8; // vembro and seven A86
    Workspace serial_ws;
    fill(serial_ws);
    const RunResult serial = serial_ws.finish(serial_ws.start({"*.a86"}, {}, launch));
    if (serial.status == -1 || serial.status == 127) GTEST_SKIP() << "cannot run as another user";
    ASSERT_EQ(serial.status, 255) << serial.err;
    Workspace ws;
    put_a86(ws, lasting_a86);
    fill(ws);
    const RunResult r = ws.finish(ws.start({"--jobs", "32", "*.a86"}, {}, launch));
    EXPECT_EQ(r.status, serial.status) << r.err.substr(0, 400);
    EXPECT_EQ(r.out, serial.out);
    EXPECT_EQ(r.err, serial.err + "VEMBRO: running fewer A86 at once than --jobs allows: " +
                         strerror(EAGAIN) + "\n");
    EXPECT_EQ(sorted(ws.a86_runs()), sorted(serial_ws.a86_runs()));
    for (int i = 0; i < 40; ++i) {
        char module[16], source[16];
        snprintf(module, sizeof module, "P%02d.COM", i);
        snprintf(source, sizeof source, "P%02d.A86", i);
        EXPECT_EQ(ws.mtime(module), ws.mtime(source)) << module;
    }
}
