// The real editor in a real terminal that does what terminals, pastes, job control
// and signals do: only a key pressed after a question shows answers it, and after
// each case the file holds exactly the bytes the user confirmed and the terminal is
// the user's again (normal screen, cursor visible, line modes back).

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

static const std::string quillmor = QUILLMOR_BIN;

namespace {

// The process id of a child of process pid, or -1 when it has none.
int first_child(int pid) {
    std::string pids = command_output("pgrep -P " + std::to_string(pid));
    int child = -1;
    if (sscanf(pids.c_str(), "%d", &child) != 1) child = -1;
    return child;
}

// Waits until the session's shell has no editor child left.
bool editor_ends(TmuxSession& t) {
    for (int i = 0; i < 500; ++i) {
        if (editor_pid(t) < 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void pause_a_little() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

bool asking(TmuxSession& t, const std::string& question) {
    return t.wait_for([&](auto& s) { return row_starts(s, 22, question); });
}

// The quit question, answered with Enter after it shows.
void quit(TmuxSession& t) {
    t.keys({"Escape"});
    ASSERT_TRUE(asking(t, "Do you want to quit")) << t.dump();
    t.keys({"Enter"});
}

// A file of 0x300 bytes with "needle" at offset 0x10.
std::vector<unsigned char> needle_bytes() {
    std::vector<unsigned char> b = counting_bytes(0x300);
    const std::string word = "needle";
    std::copy(word.begin(), word.end(), b.begin() + 0x10);
    return b;
}

struct Case {
    const char* name;
    std::vector<std::string> env; // NAME=value for the editor's command line
    int rows;                     // the terminal's height
    bool job_control;             // run under an interactive shell, for stops and fg
    bool at_prompt;               // started without a name: the file prompt asks for it
    int status;                   // the editor's exit status
    // Drives the editor; gets the file's path and the expected bytes to adjust.
    std::function<void(TmuxSession&, const std::string&, std::vector<unsigned char>&)> drive;
};

const Case cases[] = {
    {"KeysTypedAheadNeverAnswerTheSaveQuestion",
     {},
     25,
     false,
     false,
     0,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         // One burst: the search, a row of typed bytes that runs into the next window,
         // and an Enter that arrives before the save question shows.
         std::vector<std::string> burst = {"Tab", "F2", "n", "e", "e", "d", "l", "e", "Enter"};
         for (int i = 0; i < 256; ++i) burst.push_back("Z");
         burst.push_back("Enter");
         t.keys(burst);
         ASSERT_TRUE(asking(t, "Save patched Sector")) << t.dump();
         pause_a_little();
         ASSERT_TRUE(row_starts(t.screen(), 22, "Save patched Sector")) << t.dump();
         t.keys({"Escape"});
         ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
         quit(t);
     }},
    {"WhatIsTypedBehindTheFilePromptsLineNeverReachesTheEditor",
     {},
     25,
     false,
     true,
     0,
     [](TmuxSession& t, const std::string& file, std::vector<unsigned char>&) {
         ASSERT_TRUE(t.wait_for_text("Enter File to Edit: ")) << t.dump();
         t.text_then_keys(file, {"Enter", "A", "PageDown", "Enter"}); // one burst
         ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
         pause_a_little();
         std::vector<std::string> s = t.screen();
         EXPECT_TRUE(row_starts(s, 2, "▒  000000  ║ 00 01")) << t.dump(); // no A, no PgDn
         EXPECT_FALSE(row_has(s, 22, "Save patched")) << t.dump();
         quit(t);
     }},
    {"APasteFillsAReplyToItsLineEndTypesIntoThePanesAndAnswersNothing",
     {},
     25,
     false,
     false,
     0,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>& expected) {
         t.keys({"Tab", "F2"});
         ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
         t.paste("needle\nZZZZZZZZ\n");
         ASSERT_TRUE(t.wait_for_text("Found.")) << t.dump();
         pause_a_little();
         std::vector<std::string> s = t.screen();
         EXPECT_EQ(s[3].find('Z'), std::string::npos) << t.dump(); // the rest was dropped
         t.paste("ab");
         ASSERT_TRUE(t.wait_for_text("abedle")) << t.dump();
         t.keys({"PageDown"});
         ASSERT_TRUE(asking(t, "Save patched Sector")) << t.dump();
         t.paste("\n");
         pause_a_little();
         ASSERT_TRUE(row_starts(t.screen(), 22, "Save patched Sector")) << t.dump();
         t.keys({"Enter"});
         ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
         expected[0x10] = 'a', expected[0x11] = 'b';
         quit(t);
     }},
    {"AltAndALetterDoesNothing",
     {},
     25,
     false,
     false,
     0,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         std::string row2 = t.screen()[2];
         t.keys({"Tab", "M-x", "M-b", "F1"});
         ASSERT_TRUE(t.wait_for_text("Enter Offset/100H: ")) << t.dump();
         EXPECT_EQ(t.screen()[2], row2); // nothing was typed
         t.keys({"Escape"});
         ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "     "); })) << t.dump();
         quit(t);
     }},
    {"ATerminalThatCannotPlaceTheCursorIsRefused",
     {"TERM=dumb"},
     25,
     false,
     false,
     1,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         ASSERT_TRUE(t.wait_for_text("cannot place the cursor")) << t.dump();
     }},
    {"ATerminalThatCannotPlaceTheCursorIsRefusedBeforeTheFilePrompt",
     {"TERM=dumb"},
     25,
     false,
     true,
     1,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         ASSERT_TRUE(t.wait_for_text("status=1")) << t.dump();
         EXPECT_TRUE(row_has(t.last_screen(), 0, "cannot place the cursor")) << t.dump();
         EXPECT_FALSE(row_has(t.last_screen(), 0, "Enter File to Edit")) << t.dump();
     }},
    {"ALongReplyOnA24RowTerminalStaysInSightWithTheCursorBehindIt",
     {},
     24,
     false,
     false,
     0,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         t.keys({"Tab", "F2"});
         ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
         t.text(std::string(100, 'x'));
         ASSERT_TRUE(t.wait_for([](auto& s) {
             return s.size() == 24 && s[23].rfind(std::string(79, 'x') + " ", 0) == 0;
         })) << t.dump();
         pause_a_little();
         EXPECT_EQ(t.cursor(), std::make_pair(79, 23));
         t.keys({"Enter"});
         ASSERT_TRUE(t.wait_for_text("Not found.")) << t.dump();
         quit(t);
     }},
    {"AStopAndFgGiveTheKeysTheirMeaningBack",
     {},
     25,
     true,
     false,
     0,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>& expected) {
         t.keys({"A", "PageDown"});
         ASSERT_TRUE(asking(t, "Save patched Sector")) << t.dump();
         int pid = editor_pid(t);
         ASSERT_GT(pid, 0);
         kill(pid, SIGTSTP);
         ASSERT_TRUE(t.wait_for_text("Stopped")) << t.dump();
         t.text("fg");
         t.keys({"Enter"});
         ASSERT_TRUE(asking(t, "Save patched Sector")) << t.dump();
         t.keys({"Down"}); // an arrow is no answer, and types nothing
         pause_a_little();
         ASSERT_TRUE(row_starts(t.screen(), 22, "Save patched Sector")) << t.dump();
         t.keys({"Enter"});
         ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
         expected[0] = 0xA0;
         quit(t);
     }},
    {"ATermSignalWhileTheShellRunsEndsBothAndGivesTheTerminalBack",
     {"COMSPEC=/bin/bash"},
     25,
     true,
     false,
     128 + SIGTERM,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         int pid = editor_pid(t);
         ASSERT_GT(pid, 0);
         t.keys({"A", "F6"});
         ASSERT_TRUE(t.wait_for_text("to return to Quillmor")) << t.dump();
         pause_a_little(); // the shell has taken the terminal for itself
         kill(pid, SIGTERM);
     }},
    // The shell's prompt command waits in a subshell of the shell's own process group
    // when the TERM comes. Were that subshell left, it would hand the terminal to its
    // group when it ended, and the user's shell, not in the foreground, would read an
    // end of file and exit instead of running what is typed next.
    {"ATermSignalWhileTheShellsPromptWaitsForASubshellEndsThemAll",
     {"COMSPEC=BUSY_PROMPT"},
     25,
     true,
     false,
     128 + SIGTERM,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         int pid = editor_pid(t);
         ASSERT_GT(pid, 0);
         t.keys({"F6"});
         ASSERT_TRUE(t.wait_for_text("to return to Quillmor")) << t.dump();
         int shell = first_child(pid);
         ASSERT_GT(shell, 0);
         for (int i = 0; i < 250 && first_child(shell) < 0; ++i)
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
         ASSERT_GT(first_child(shell), 0); // the prompt command's subshell
         kill(pid, SIGTERM);
         ASSERT_TRUE(editor_ends(t)) << t.dump();
         // Whatever was left of the shell's group has done what it would do.
         for (int i = 0; i < 500 && kill(-shell, 0) == 0; ++i)
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
     }},
    {"ACursorHiddenInTheShellIsVisibleAgainInTheEditorAndAfterIt",
     {"COMSPEC=HIDE_CURSOR"},
     25,
     false,
     false,
     0,
     [](TmuxSession& t, const std::string&, std::vector<unsigned char>&) {
         t.keys({"F6"});
         ASSERT_TRUE(t.wait_for_text("OFFSET")) << t.dump(); // the shell came and went
         pause_a_little();
         EXPECT_EQ(t.format("#{cursor_flag}"), "1");
         quit(t);
     }},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TrustInTerminal : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(TrustInTerminal, TheFileHoldsWhatWasConfirmedAndTheTerminalComesBack) {
    const Case& c = GetParam();
    TempDir dir;
    std::vector<unsigned char> expected = needle_bytes();
    std::string file = dir.file("t.bin", expected);
    // Interpreters for F6: one that hides the cursor, and an interactive bash whose
    // prompt command waits seconds for a command substitution.
    const std::pair<std::string, std::string> scripts[] = {
        {"HIDE_CURSOR", "#!/bin/sh\nprintf '\\033[?25l'\n"},
        {"BUSY_PROMPT", "#!/bin/sh\nPROMPT_COMMAND='x=$(sleep 3; true)' exec bash --norc -i\n"},
    };
    std::string settings;
    for (std::string e : c.env) {
        for (const auto& [name, text] : scripts) {
            if (e != "COMSPEC=" + name) continue;
            std::string path = dir.path + "/" + name;
            FILE* f = fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(text.c_str(), f);
            fclose(f);
            chmod(path.c_str(), 0755);
            e = "COMSPEC=" + path;
        }
        settings += shell_quote(e) + " ";
    }
    std::string editor = (settings.empty() ? "" : "env " + settings) + quillmor;
    if (!c.at_prompt) editor.append(" ").append(shell_quote(file));
    std::string after = "echo status=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo "
                        "-e -icanon -e -echo | tr '\\n' ' '; echo";
    std::unique_ptr<TmuxSession> t;
    if (c.job_control) {
        t = std::make_unique<TmuxSession>(80, c.rows, "exec bash --norc --noprofile -i");
        ASSERT_TRUE(t->wait_for_text("bash")) << t->dump(); // its prompt
        t->text(editor); // alone: a stopped job must not let the shell go on
        t->keys({"Enter"});
    } else {
        t = std::make_unique<TmuxSession>(80, c.rows, editor + "; " + after + "; sleep 60");
    }
    if (c.status == 0 && !c.at_prompt) {
        ASSERT_TRUE(t->wait_for_text("000300")) << t->dump();
    }
    c.drive(*t, file, expected);
    if (HasFatalFailure()) return;
    if (c.job_control) {
        ASSERT_TRUE(editor_ends(*t)) << t->dump();
        t->text(after);
        t->keys({"Enter"});
    }
    ASSERT_TRUE(t->wait_for_text("status=" + std::to_string(c.status))) << t->dump();
    EXPECT_TRUE(t->wait_for_text("icanon echo")) << t->dump();
    EXPECT_EQ(t->format("#{alternate_on}"), "0");
    EXPECT_EQ(t->format("#{cursor_flag}"), "1");
    EXPECT_EQ(run_command("cmp " + shell_quote(file) + " " +
                          shell_quote(dir.file("expected.bin", expected)))
                  .status,
              0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrustInTerminal, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every signal whose default action ends a process gives the terminal back first.
class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndLeavesTheFileAlone) {
    int sig = GetParam();
    TempDir dir;
    std::string file = dir.file("sig.bin", counting_bytes(0x300));
    TmuxSession t(80, 25,
                  quillmor + " " + shell_quote(file) +
                      "; echo status=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e "
                      "-icanon -e -echo | tr '\\n' ' '; echo; sleep 60");
    ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
    t.keys({"A", "PageDown"});
    ASSERT_TRUE(asking(t, "Save patched Sector")) << t.dump();
    int pid = editor_pid(t);
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    ASSERT_TRUE(t.wait_for_text("status=")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("icanon echo")) << "signal " << sig << "\n" << t.dump();
    EXPECT_EQ(t.format("#{alternate_on}"), "0") << "signal " << sig;
    EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "signal " << sig;
    EXPECT_EQ(read_file(file), counting_bytes(0x300));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGXFSZ, SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGSTKFLT,
                                           SIGRTMIN, SIGRTMAX),
                         [](const auto& info) { return std::to_string(info.param); });

// A TERM or COMSPEC value that holds control characters reaches a terminal as '?'s.
TEST(NamesFromTheEnvironment, ShowTheirControlCharactersAsEscapesOnATerminal) {
    TempDir dir;
    std::string file = dir.file("t.bin", counting_bytes(0x300));
    TmuxSession t(80, 25,
                  "TERM=\"$(printf 'bad\\033[7mterm')\" " + quillmor + " " + shell_quote(file) +
                      "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.wait_for_text("status=1")) << t.dump();
    EXPECT_TRUE(
        row_starts(t.last_screen(), 0, "quillmor: cannot use the terminal 'bad\\x1B[7mterm'"))
        << t.dump();
}

// Without TERM, or with an empty one, the editor says that TERM is not set.
TEST(NamesFromTheEnvironment, NoTermSaysTermIsNotSet) {
    TempDir dir;
    std::string file = dir.file("t.bin", counting_bytes(0x300));
    for (const char* setting : {"unset TERM", "export TERM="}) {
        SCOPED_TRACE(setting);
        TmuxSession t(80, 25,
                      std::string(setting) + "; " + quillmor + " " + shell_quote(file) +
                          "; echo status=$?; sleep 60");
        ASSERT_TRUE(t.wait_for_text("status=1")) << t.dump();
        EXPECT_TRUE(row_starts(t.last_screen(), 0,
                               "quillmor: TERM is not set: the editor cannot tell which "
                               "terminal it draws on"))
            << t.dump();
    }
}

TEST(StartUpPrompt, ANameLongerThanAPathMayBeIsRefusedAndNothingIsOpened) {
    TempDir dir;
    std::string name(4200, 'n');
    std::string cut = dir.file(name.substr(0, 200), counting_bytes(0x10)); // a prefix that exists
    (void)cut;
    TmuxSession t(80, 25,
                  "cd " + shell_quote(dir.path) + " && " + quillmor + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.wait_for_text("Enter File to Edit:")) << t.dump();
    t.text(name);
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("status=1")) << t.dump();
    EXPECT_TRUE(t.wait_for_text("Name too long: at most 4095 characters")) << t.dump();
}
