// A run among other processes: started with SIGCHLD ignored, a second run in the same
// directory, and the signals that interrupt a run while A86 works or between sources.

#include "vembro_harness.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

static std::vector<std::string> read_dir(const std::string& dir) {
    std::vector<std::string> names;
    // The iterator leaves out "." and ".." but does list other names that start with a dot, so a
    // hidden leftover would show too. Its order is unspecified, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// An ignored signal stays ignored across exec. With SIGCHLD ignored the system discards the status
// of ended children, and waiting for A86 would fail although the build went well.
TEST(VembroRunControl, ABuildCountsWhenTheCallerIgnoredSigchld) {
    Workspace ws;
    ws.write("FOO.A86", "");
    Workspace::Launch launch;
    launch.ignored = {SIGCHLD};
    RunResult r = ws.finish(ws.start({"FOO.A86"}, {}, launch));
    EXPECT_EQ(r.out, "A86 ran\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(ws.mtime("FOO.COM"), ws.mtime("FOO.A86"));
    r = ws.finish(ws.start({"FOO.A86"}, {}, launch));
    EXPECT_EQ(r.out, "VEMBRO: File FOO.COM is up to date\n");
}

TEST(VembroRunControl, ASecondRunInTheDirectoryWaitsForTheFirst) {
    Workspace ws;
    ws.write("FOO.A86", "");
    // Kept in root and not in work, so that it does not appear in the directory listing checked at
    // the end.
    const std::string hold = ws.root + "/hold";
    Workspace::Launch first, second;
    first.tag = "1";
    second.tag = "2";
    const Workspace::Running one = ws.start({"FOO.A86"}, {"A86_HOLD=" + hold}, first);
    // Only once A86 is held is it certain that the first run is in the middle of its build, so the
    // second must not start earlier.
    ASSERT_GT(ws.held_a86(hold), 0);
    const Workspace::Running two = ws.start({"FOO.A86"}, {}, second);
    // The second run says once that it waits, and starts no A86 while the first holds.
    for (int tries = 0; tries < 3000 && read_text(two.err).empty(); ++tries) usleep(10000);
    // The loop above waits at most 3000 * 10 ms, about 30 seconds, for the second run's message.
    // By then just the first run's A86 may have been started.
    EXPECT_EQ(ws.a86_runs().size(), 1u);
    ws.release(hold);
    const RunResult r1 = ws.finish(one);
    const RunResult r2 = ws.finish(two);
    EXPECT_EQ(r1.out, "A86 ran\n");
    EXPECT_EQ(r1.status, 255);
    EXPECT_EQ(r2.err, "VEMBRO: waiting for another run in this directory to end\n");
    // The second run has to compare times after its wait. Had it decided before, it would have
    // built FOO.COM again.
    EXPECT_EQ(r2.out, "VEMBRO: File FOO.COM is up to date\n");
    EXPECT_EQ(r2.status, 255);
    EXPECT_EQ(ws.a86_runs().size(), 1u);
    EXPECT_EQ(read_dir(ws.work), (std::vector<std::string>{"FOO.A86", "FOO.COM"}))
        << "no lock file is left behind";
}

// Every row interrupts the build of A.A86, with B.A86 still to come. A module that A86 has written
// is removed even if an older one stood there, because the old content is already lost.
TEST(VembroRunControl, AnInterruptStopsA86RemovesItsModuleAndEndsTheRunBySignal) {
    const struct {
        int sig;
        bool old_module; // a module from an earlier build is there
        bool a86_writes; // A86 has written the module when the signal comes
        bool removed;    // the module is gone afterwards
    } cases[] =
        {
            {SIGTERM, false, true, true},  {SIGINT, false, true, true},
            {SIGHUP, false, true, true},   {SIGTERM, true, true, true},
            {SIGTERM, true, false, false}, // A86 had not touched it: it stays as it was
        };
    for (const auto& c : cases) {
        Workspace ws;
        ws.write("A.A86", "");
        ws.write("B.A86", "");
        if (c.old_module) {
            ws.write("A.COM", "old module\n");
            ws.set_mtime("A.COM", 1000, 0);
        }
        const std::string hold = ws.root + "/hold";
        std::vector<std::string> env = {"A86_HOLD=" + hold};
        if (!c.a86_writes) env.push_back("A86_NO_MODULE=1");
        const Workspace::Running run = ws.start({"*.a86"}, env, {});
        const pid_t a86 = ws.held_a86(hold);
        ASSERT_GT(a86, 0);
        // The signal goes to the run alone and not to its process group, so A86 ends only if the
        // run sees to it.
        kill(run.pid, c.sig);
        int status = 0;
        // The raw wait status is needed as well, to tell an end by signal from an ordinary exit.
        const RunResult r = ws.finish(run, &status);
        const std::string what = strsignal(c.sig) + std::string(c.old_module ? ", old module" : "");
        ASSERT_TRUE(WIFSIGNALED(status)) << what;
        EXPECT_EQ(WTERMSIG(status), c.sig) << what;
        // Signal 0 is not delivered and only asks whether the process exists; -1 means that A86 is
        // gone.
        EXPECT_EQ(kill(a86, 0), -1) << what << ": A86 outlived the run";
        EXPECT_EQ(r.out, "A86 ran\n") << what;
        EXPECT_EQ(r.err, c.removed ? "VEMBRO: Removing A.COM\n" : "") << what;
        EXPECT_EQ(ws.exists("A.COM"), !c.removed) << what;
        if (c.old_module && !c.removed) {
            EXPECT_EQ(ws.read("A.COM"), "old module\n") << what;
        }
        EXPECT_EQ(ws.a86_runs().size(), 1u) << what << ": B.A86 was not to be built";
        EXPECT_FALSE(ws.exists("B.COM")) << what;
    }
}

// The SIGHUP row above shows that this signal normally ends a run. Here it was ignored at the
// start, so the run must not install a handler for it.
TEST(VembroRunControl, ASignalTheCallerIgnoredStaysIgnored) {
    Workspace ws;
    ws.write("FOO.A86", "");
    const std::string hold = ws.root + "/hold";
    Workspace::Launch launch;
    launch.ignored = {SIGHUP}; // as nohup starts it
    const Workspace::Running run = ws.start({"FOO.A86"}, {"A86_HOLD=" + hold}, launch);
    ASSERT_GT(ws.held_a86(hold), 0);
    // Sent while A86 is held, so it surely arrives during the build. The hold is released only
    // afterwards, and the build must then finish as usual.
    kill(run.pid, SIGHUP);
    ws.release(hold);
    const RunResult r = ws.finish(run);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ws.mtime("FOO.COM"), ws.mtime("FOO.A86"));
}

// An A86 wrapper, as one around an emulator is: it writes the module, then runs a child of
// its own in the foreground and waits for it, as a shell waits for a command. The child
// leaves its pid in $A86_HOLD_DIR/MODULE.child, the wrapper its own in MODULE.wrapper; the
// child waits until $A86_HOLD_DIR/go exists (or ten seconds or so have passed, so that a
// test gone wrong cannot hold it for ever), and then leaves MODULE.slept.
static const char wrapper_a86[] = R"(#!/bin/sh
for last in "$@"; do :; done
printf 'module\n' > "$last"
echo $$ > "$A86_HOLD_DIR/$last.wrapper"
sh -c 'd=$A86_HOLD_DIR; echo $$ > "$d/$1.tmp" && mv "$d/$1.tmp" "$d/$1.child"
       n=0; while [ ! -e "$d/go" ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n + 1)); done
       : > "$d/$1.slept"' child "$last"
echo "wrapper ends"
)";

// The pid a file holds, once it is there.
static pid_t pid_in(const std::string& file) {
    for (int tries = 0; tries < 3000 && !std::filesystem::exists(file); ++tries) usleep(10000);
    return static_cast<pid_t>(std::atol(read_text(file).c_str()));
}

// Whether the process has ended (a zombie counts: it runs no more), waiting a little for it.
static bool ended(pid_t pid) {
    for (int tries = 0; tries < 300; ++tries) {
        const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
        const size_t paren = stat.rfind(')');
        if (stat.empty() || paren == std::string::npos || stat.compare(paren + 1, 3, " Z ") == 0)
            return true;
        usleep(10000);
    }
    return false;
}

TEST(VembroRunControl, ASignalReachesEveryProcessOfEveryA86RunAndLeavesNoneBehind) {
    for (const int sig : {SIGINT, SIGTERM, SIGQUIT}) {
        for (const bool jobs : {false, true}) {
            const std::string what =
                std::string(strsignal(sig)) + (jobs ? ", --jobs 2" : ", one after the other");
            Workspace ws;
            std::ofstream(ws.bin + "/A86") << wrapper_a86;
            const std::string hold = ws.root + "/hold";
            std::filesystem::create_directory(hold);
            const std::vector<std::string> modules =
                jobs ? std::vector<std::string>{"A.COM", "B.COM"}
                     : std::vector<std::string>{"A.COM"};
            for (const char* name : {"A.A86", "B.A86"}) ws.write(name, "");
            std::vector<std::string> args = {"*.a86"};
            if (jobs) args.insert(args.begin(), {"--jobs", "2"});
            const Workspace::Running run = ws.start(args, {"A86_HOLD_DIR=" + hold}, {});
            std::vector<pid_t> processes;
            for (const std::string& module : modules) {
                processes.push_back(pid_in(hold + "/" + module + ".child"));
                processes.push_back(pid_in(hold + "/" + module + ".wrapper"));
            }
            for (const pid_t p : processes) ASSERT_GT(p, 0) << what;
            kill(run.pid, sig);
            int status = 0;
            const RunResult r = ws.finish(run, &status);
            ASSERT_TRUE(WIFSIGNALED(status)) << what;
            EXPECT_EQ(WTERMSIG(status), sig) << what;
            for (const pid_t p : processes)
                EXPECT_TRUE(ended(p)) << what << ": process " << p << " was left running";
            std::string removed;
            for (const std::string& module : modules) {
                removed += "VEMBRO: Removing " + module + "\n";
                EXPECT_FALSE(ws.exists(module)) << what << ", " << module;
                EXPECT_FALSE(std::filesystem::exists(hold + "/" + module + ".slept"))
                    << what << ": the wrapper's child of " << module << " did not get the signal";
            }
            ws.release(hold + "/go"); // lets go whatever was left
            EXPECT_EQ(r.err, removed) << what;
            EXPECT_EQ(r.out.find("wrapper ends"), std::string::npos) << what;
        }
    }
}

// A wrapper that first reads a line from its standard input, the terminal, and says what
// it got, then holds as wrapper_a86 does.
static const char reading_a86[] = R"(#!/bin/sh
for last in "$@"; do :; done
echo $$ > "$A86_HOLD_DIR/$last.tmp" && mv "$A86_HOLD_DIR/$last.tmp" "$A86_HOLD_DIR/$last.wrapper"
if read -r line; then echo "A86 read $line"; else echo "A86 read nothing"; fi
printf 'module\n' > "$last"
sh -c 'd=$A86_HOLD_DIR; echo $$ > "$d/$1.tmp" && mv "$d/$1.tmp" "$d/$1.child"
       n=0; while [ ! -e "$d/go" ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n + 1)); done
       : > "$d/$1.slept"' child "$last"
)";

// Everything the terminal's other side has to read, waiting a little for more.
static std::string drain(int master) {
    std::string text;
    char chunk[4096];
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) return text;
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) return text;
        text.append(chunk, static_cast<size_t>(got));
    }
}

// The state letter of the process (R, S, D, T, Z, ...), or 0 when it is gone.
static char state_of(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// Whether the process is stopped: itself, or waiting (D) for a child of vfork that the same
// stop stopped before its exec, as a shell's may be.
static bool is_stopped(pid_t pid) {
    const char state = state_of(pid);
    if (state != 'D') return state == 'T';
    const std::string id = std::to_string(pid);
    std::istringstream children(read_text("/proc/" + id + "/task/" + id + "/children"));
    for (pid_t child; children >> child;)
        if (state_of(child) == 'T') return true;
    return false;
}

// Whether the process is stopped (or not, when stopped is false), waiting a little for it.
static bool comes_to(pid_t pid, bool stopped) {
    for (int tries = 0; tries < 300; ++tries) {
        if (is_stopped(pid) == stopped) return true;
        usleep(10000);
    }
    return false;
}

TEST(VembroRunControl, CtrlZAndCtrlCAtTheTerminalReachEveryA86RunWhichTheTerminalNeverStops) {
    for (const bool jobs : {false, true}) {
        const std::string what = jobs ? "--jobs 2" : "one after the other";
        Workspace ws;
        std::ofstream(ws.bin + "/A86") << reading_a86;
        const std::string hold = ws.root + "/hold";
        std::filesystem::create_directory(hold);
        ws.write("A.A86", "");
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        Workspace::Launch launch;
        launch.terminal = ptsname(master);
        std::vector<std::string> args = {"*.a86"};
        if (jobs) args.insert(args.begin(), {"--jobs", "2"});
        const Workspace::Running run = ws.start(args, {"A86_HOLD_DIR=" + hold}, launch);
        // A86 is out of the terminal's foreground group: its read fails instead of
        // stopping it, and it goes on.
        const pid_t wrapper = pid_in(hold + "/A.COM.wrapper");
        ASSERT_GT(wrapper, 0) << what << ": A86 did not start";
        const pid_t child = pid_in(hold + "/A.COM.child");
        if (child <= 0) {
            kill(-wrapper, SIGKILL); // stopped, it would stay for ever
            kill(run.program, SIGKILL);
            ws.finish(run);
            FAIL() << what << ": A86 stopped at its read: " << drain(master);
        }
        // Ctrl-Z stops the whole run, A86 and its child too, and fg (SIGCONT to VEMBRO's
        // group) goes on with all of it.
        ASSERT_EQ(write(master, "\x1a", 1), 1);
        ASSERT_GT(run.program, 0);
        const std::pair<const char*, pid_t> processes[] = {
            {"vembro", run.program}, {"the wrapper", wrapper}, {"its child", child}};
        for (const auto& [name, p] : processes)
            EXPECT_TRUE(comes_to(p, true))
                << what << ": " << name
                << " did not stop: " << read_text("/proc/" + std::to_string(p) + "/stat");
        kill(-run.program, SIGCONT);
        for (const auto& [name, p] : processes)
            EXPECT_TRUE(comes_to(p, false)) << what << ": " << name << " was not continued";
        ASSERT_EQ(write(master, "\x03", 1), 1); // Ctrl-C, which the terminal turns into SIGINT
        int status = 0;
        ws.finish(run, &status);
        const std::string screen = drain(master);
        close(master);
        ASSERT_TRUE(WIFSIGNALED(status)) << what << ": " << screen;
        EXPECT_EQ(WTERMSIG(status), SIGINT) << what;
        EXPECT_TRUE(ended(child)) << what << ": the wrapper's child was left running";
        EXPECT_TRUE(ended(wrapper)) << what << ": the wrapper was left running";
        EXPECT_FALSE(std::filesystem::exists(hold + "/A.COM.slept")) << what;
        EXPECT_NE(screen.find("A86 read nothing"), std::string::npos) << what << ": " << screen;
        EXPECT_NE(screen.find("VEMBRO: Removing A.COM"), std::string::npos)
            << what << ": " << screen;
        EXPECT_FALSE(ws.exists("A.COM")) << what;
        ws.release(hold + "/go");
    }
}
