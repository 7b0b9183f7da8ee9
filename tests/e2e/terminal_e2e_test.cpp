// The terminal always comes back: signals from outside and fatal ones, resizes in
// the middle of a dialog, and a terminal too small for the screen.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

static const std::string quillmor = QUILLMOR_BIN;

TEST(TerminalComesBack, AfterEverySignalThatEndsTheEditor) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) {
        TempDir dir;
        std::string file = dir.file("sig.bin", counting_bytes(0x300));
        TmuxSession t(80, 25,
                      "printf 'before the editor\\n'; " + quillmor + " " + shell_quote(file) +
                          "; echo status=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e "
                          "-icanon -e -echo "
                          "| tr '\\n' ' '; echo; sleep 60");
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        t.keys({"Tab", "PageDown"}); // the keys were read: the modes are the editor's now
        ASSERT_TRUE(t.wait_for_text("000100  ║")) << t.dump();
        int pid = editor_pid(t);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        ASSERT_TRUE(t.wait_for_text("status=" + std::to_string(128 + sig)))
            << "signal " << sig << "\n"
            << t.dump();
        ASSERT_TRUE(t.wait_for_text("icanon echo")) << "signal " << sig << "\n" << t.dump();
        EXPECT_EQ(t.last_screen()[0].rfind("before the editor", 0), 0u) << "signal " << sig;
        EXPECT_EQ(t.format("#{alternate_on}"), "0") << "signal " << sig;
        EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "signal " << sig;
        EXPECT_EQ(read_file(file), counting_bytes(0x300));
    }
}

TEST(TerminalComesBack, AResizeDuringADialogRedrawsTheEditorAndTheReply) {
    TempDir dir;
    std::string file = dir.file("resize.bin", counting_bytes(0x300));
    EditorSession t(80, 25, file, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"F5"});
    t.text("half-typed");
    ASSERT_TRUE(t.wait_for_text("Enter new Filename: half-typed")) << t.dump();
    t.resize(100, 30);
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return s.size() == 30 && row_starts(s, 2, "▒  000000  ║ 00 01") &&
               row_starts(s, 22, "Enter new Filename: half-typed");
    })) << t.dump();
    t.resize(60, 20);
    ASSERT_TRUE(t.wait_for_text("at least 80 x 24")) << t.dump();
    t.resize(80, 24);
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 21, "▒          ╚") &&
               row_starts(s, 22, "Enter new Filename: half-typed");
    })) << t.dump();
    t.text("-more");
    ASSERT_TRUE(t.wait_for_text("Enter new Filename: half-typed-more")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Error opening File 'half-typed-more'")) << t.dump();
}

TEST(TerminalComesBack, AfterASignalAtTheFilePrompt) {
    TmuxSession t(
        80, 25,
        quillmor +
            "; echo status=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon "
            "-e -echo | tr '\\n' ' '; echo; sleep 60");
    ASSERT_TRUE(t.wait_for_text("Enter File to Edit: ")) << t.dump();
    t.text("half");
    ASSERT_TRUE(t.wait_for_text("Enter File to Edit: half")) << t.dump();
    int pid = editor_pid(t);
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(t.wait_for_text("status=143")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("icanon echo")) << t.dump();
}

// Bracketed paste is the editor's own: a program run from F6, and the shell after the
// editor ends, get pasted text as plain text, without the bracket codes.
TEST(TerminalComesBack, WithoutBracketedPasteInTheShellEscapeAndAfterTheEnd) {
    TempDir dir;
    std::string file = dir.file("p.bin", counting_bytes(0x300));
    TmuxSession t(80, 25, quillmor + " " + shell_quote(file) + "; cat -v; sleep 60",
                  {"COMSPEC=/bin/sh"});
    ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
    t.keys({"F6"});
    ASSERT_TRUE(t.wait_for_text("Enter 'exit' to return to Quillmor.")) << t.dump();
    t.text("cat -v");
    t.keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.paste("in the shell\n");
    ASSERT_TRUE(t.wait_for([](auto& s) {
        int seen = 0;
        for (const std::string& row : s) seen += row.rfind("in the shell", 0) == 0;
        return seen == 2; // the echo, then what cat read
    })) << t.dump();
    t.keys({"C-d"});
    t.text("exit");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
    t.keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.paste("after the end\n");
    ASSERT_TRUE(t.wait_for_text("after the end")) << t.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::string& row : t.screen())
        EXPECT_EQ(row.find("[200~"), std::string::npos) << t.dump();
}

// The size is the terminal's own: COLUMNS and LINES left in the environment by some
// other terminal neither trap the editor behind the notice nor cut its screen.
TEST(TerminalSize, IsTheTerminalsWhateverColumnsAndLinesSay) {
    for (const char* env : {"COLUMNS=80 LINES=20", "COLUMNS=40 LINES=25", "COLUMNS=200 LINES=60"}) {
        SCOPED_TRACE(env);
        TempDir dir;
        std::string file = dir.file("size.bin", counting_bytes(0x300));
        TmuxSession t(80, 25,
                      std::string("export ") + env + "; " + quillmor + " " + shell_quote(file));
        ASSERT_TRUE(t.wait_for([](auto& s) {
            return row_starts(s, 2, "▒  000000  ║ 00 01") && row_starts(s, 21, "▒          ╚");
        })) << t.dump();
        EXPECT_FALSE(row_has(t.last_screen(), 0, "at least 80 x 24")) << t.dump();
    }
}

// Esc leaves the notice of a terminal too small for the screen, wherever the editor
// waited: the terminal comes back, nothing is written, and standard error tells of a
// window whose changes were dropped.
TEST(TerminalSize, EscLeavesTheTooSmallNoticeWritingNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> keys; // typed before the terminal shrinks
        const char* wait_for;          // what shows once they are typed
        bool dropped;                  // standard error tells of dropped changes
    } cases[] = {
        {"a changed window", {"A"}, "000000  ║ A0", true},
        {"the save question", {"A", "PageDown"}, "Save patched Sector", true},
        {"a dialog", {"F5", "x"}, "Enter new Filename: x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string file = dir.file("small.bin", counting_bytes(0x300));
        TmuxSession t(80, 25,
                      quillmor + " " + shell_quote(file) + " 2>&1; " + status_and_modes_after);
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        t.keys(c.keys);
        ASSERT_TRUE(t.wait_for_text(c.wait_for)) << t.dump();
        t.resize(60, 20);
        ASSERT_TRUE(t.wait_for_text("Esc quits, dropping unsaved changes")) << t.dump();
        t.keys({"Escape"});
        ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
        EXPECT_TRUE(t.wait_for_text("icanon echo")) << t.dump();
        EXPECT_EQ(t.format("#{alternate_on}"), "0");
        bool told = false;
        for (const std::string& row : t.last_screen())
            told = told || row.find("were dropped") != std::string::npos;
        EXPECT_EQ(told, c.dropped) << t.dump();
        EXPECT_EQ(read_file(file), counting_bytes(0x300));
    }
}
