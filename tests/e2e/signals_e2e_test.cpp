// Signals in a real terminal: what the shell of F6 and its programs start with, and an
// editor that ends on a hangup whatever mask it was started with.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

static const std::string quillmor = QUILLMOR_BIN;
static const std::string blocked_signals = BLOCKED_SIGNALS_BIN;

namespace {

// Whether process pid has ended (or is only a zombie left for its parent) within a few seconds.
bool process_ends(int pid) {
    for (int i = 0; i < 250; ++i) {
        std::string state = read_text("/proc/" + std::to_string(pid) + "/stat");
        size_t close = state.rfind(')');
        if ((kill(pid, 0) != 0 && errno == ESRCH) || state.empty() ||
            (close != std::string::npos && state.compare(close, 3, ") Z") == 0))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class ShellSignals : public ::testing::Test {
  protected:
    TempDir dir;
    std::string file = dir.file("s.bin", counting_bytes(0x300));

    // The editor in a terminal, with F6's shell open at its prompt.
    void open_shell(TmuxSession& t) {
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        t.keys({"F6"});
        ASSERT_TRUE(t.wait_for_text("to return to Quillmor")) << t.dump();
    }
    std::string editor_with_bash() const {
        return "env COMSPEC=/bin/bash " + quillmor + " " + shell_quote(file) + "; sleep 60";
    }
};

} // namespace

TEST_F(ShellSignals, TheShellAndItsProgramsStartWithNoSignalBlocked) {
    TmuxSession t(80, 25, editor_with_bash());
    open_shell(t);
    if (HasFatalFailure()) return;
    std::string shell = command_output("pgrep -P " + std::to_string(editor_pid(t)));
    ASSERT_FALSE(shell.empty());
    // Read from outside, until the shell waits at its prompt: while it starts or runs a
    // command, a shell blocks a signal or two of its own for a moment.
    std::string status;
    for (int i = 0; i < 250; ++i) {
        status = read_text("/proc/" + std::to_string(std::stoi(shell)) + "/status");
        if (status.find("\nSigBlk:\t0000000000000000\n") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(status.find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << status;
    t.text("awk '/^SigBlk/ { print \"child blocks \" $2 }' /proc/self/status");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_for_text("child blocks 0000000000000000")) << t.dump();
    t.text("exit");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("OFFSET")) << t.dump();
}

// timeout's TERM ends the sleep after a second; a sleep that could not be ended would
// keep the shell from writing the marker for minutes.
TEST_F(ShellSignals, ATimeoutInsideTheShellEndsItsProgram) {
    TmuxSession t(80, 25, editor_with_bash());
    open_shell(t);
    if (HasFatalFailure()) return;
    std::string marker = dir / "ended";
    t.text("timeout 1 sleep 300; echo \"status $?\" > " + shell_quote(marker) + "; exit");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("OFFSET")) << t.dump(); // the shell ended, the editor is back
    EXPECT_EQ(read_text(marker), "status 124\n");
}

// A terminal that hangs up ends an editor that was started with the hangup signal
// blocked (or ignored): it must not go on running, nor spin on the terminal's errors.
TEST_F(ShellSignals, AHangupEndsAnEditorStartedWithTheSignalBlockedOrIgnored) {
    for (const char* how : {"blocked", "ignored"}) {
        SCOPED_TRACE(how);
        std::string start = std::string(how) == "blocked"
                                ? "exec " + blocked_signals + " " + std::to_string(SIGHUP) + " --"
                                : "trap '' HUP; exec";
        TmuxSession t(80, 25, start + " " + quillmor + " " + shell_quote(file));
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        int pid = t.pane_pid();
        t.hang_up();
        EXPECT_TRUE(process_ends(pid));
        if (!process_ends(pid)) kill(pid, SIGKILL);
    }
}
