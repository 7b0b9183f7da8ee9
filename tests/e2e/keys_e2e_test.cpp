// The keys and the mouse through the real terminal layer: the editor in a real terminal
// under several TERM values, the bytes a terminal sends written to it raw, and each key's
// command seen on the screen.

#include "key_sequences.h"
#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

static const std::string quillmor = QUILLMOR_BIN;

namespace {

using Screen = std::vector<std::string>;

// Waits until the cursor stands on (col, row) and the screen satisfies done.
bool wait_for_cursor(TmuxSession& t, std::pair<int, int> cell,
                     const std::function<bool(const Screen&)>& done = nullptr) {
    for (int i = 0; i < 300; ++i) {
        Screen s = t.screen();
        if (t.cursor() == cell && (!done || done(s))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool row_lacks(const Screen& s, size_t row, const std::string& text) {
    return !row_has(s, row, text);
}

// The cell of byte index (0 to 255) of the window, in the hex pane (its high digit) or
// the character pane.
std::pair<int, int> hex_cell(int index) {
    return {13 + 3 * (index % 16), 2 + index / 16};
}
std::pair<int, int> char_cell(int index) {
    return {63 + index % 16, 2 + index / 16};
}

bool window_at(const Screen& s, const std::string& offset) {
    return row_starts(s, 2, "▒  " + offset);
}

// One key of the manual page as a terminal sends it, and what it does. The cursor must
// then stand on cell (when it is not {-1, -1}) and the screen satisfy shows; then is typed
// afterwards, to close what the key opened, and the screen must satisfy closed.
struct KeyStep {
    const char* key;
    std::string bytes;
    std::pair<int, int> cell;
    std::function<bool(const Screen&)> shows;
    std::string then = "";
    std::function<bool(const Screen&)> closed = nullptr;
};

// The forms of the function keys that a terminal of the TERM type sends.
struct KeyForms {
    std::string f1, f2, f3, f4, f5, f6, f7, f8, f9, shift_f3, shift_f9, up, down, left, right, pgup,
        pgdn;
};

const KeyForms xterm_forms = {"\033OP",     "\033OQ",   "\033OR",   "\033OS",   "\033[15~",
                              "\033[17~",   "\033[18~", "\033[19~", "\033[20~", "\033[1;2R",
                              "\033[20;2~", "\033OA",   "\033OB",   "\033OD",   "\033OC",
                              "\033[5~",    "\033[6~"};
// As the Linux console sends them: its own F1 to F5, Shift-F3 and Shift-F9 as its F13
// and F19, the cursor keys without a keypad mode.
const KeyForms linux_console_forms = {"\033[[A",  "\033[[B",  "\033[[C",  "\033[[D",  "\033[[E",
                                      "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[25~",
                                      "\033[33~", "\033[A",   "\033[B",   "\033[D",   "\033[C",
                                      "\033[5~",  "\033[6~"};
// The other forms the editor reads beyond a description: the vt220's F1 to F4 and the
// older xterm's Shift-F3.
const KeyForms other_forms = {"\033[11~",   "\033[12~", "\033[13~", "\033[14~", "\033[15~",
                              "\033[17~",   "\033[18~", "\033[19~", "\033[20~", "\033O2R",
                              "\033[20;2~", "\033[A",   "\033[B",   "\033[D",   "\033[C",
                              "\033[5~",    "\033[6~"};

// Every key of the manual page, each with its visible effect, in an order where each
// starts from what the one before left: the file counts its bytes (byte i is i mod 256);
// the compared file differs from it at 30h and 120h.
std::vector<KeyStep> every_key(const KeyForms& k, const std::string& other) {
    auto prompt = [](const char* text) {
        return [=](const Screen& s) { return row_has(s, 22, text); };
    };
    auto prompt_gone = [](const char* text) {
        return [=](const Screen& s) { return row_lacks(s, 22, text); };
    };
    auto at = [](const char* offset) {
        return [=](const Screen& s) { return window_at(s, offset); };
    };
    return {
        {"Right", k.right, {14, 2}, at("000000")},
        {"Down", k.down, {14, 3}, at("000000")},
        {"Left", k.left, {13, 3}, at("000000")},
        {"Up", k.up, {13, 2}, at("000000")},
        {"Tab", "\t", char_cell(0), at("000000")},
        {"Tab", "\t", hex_cell(0), at("000000")},
        {"PgDn", k.pgdn, hex_cell(0), at("000100")},
        {"PgUp", k.pgup, hex_cell(0), at("000000")},
        {"F1",
         k.f1,
         {-1, -1},
         prompt("Enter Offset/100H:"),
         "\033",
         prompt_gone("Enter Offset/100H:")},
        {"Alt-1",
         "\0331",
         {-1, -1},
         prompt("Enter Offset/100H:"),
         "\033",
         prompt_gone("Enter Offset/100H:")},
        {"F2", k.f2, {-1, -1}, prompt("Enter Hex Byte Value(s) to find"), "41\r", prompt("Found.")},
        {"F3", k.f3, hex_cell(0x41), at("000100")},
        {"Shift-F3", k.shift_f3, hex_cell(0x41), at("000000")},
        {"F3", k.f3, hex_cell(0x41), at("000100")},
        {"Alt-b", "\033b", hex_cell(0x41), at("000000")},
        {"F4", k.f4, hex_cell(0x41), [](const Screen& s) { return row_has(s, 23, "@000041h"); }},
        {"F5",
         k.f5,
         {-1, -1},
         prompt("Enter new Filename:"),
         "\033",
         prompt_gone("Enter new Filename:")},
        {"F7", k.f7, hex_cell(0x41), prompt("Nothing to undo")},
        {"F8",
         k.f8,
         {-1, -1},
         prompt("Enter Filename to compare with:"),
         other + "\r",
         prompt_gone("Enter Filename to compare with:")},
        {"F9", k.f9, hex_cell(0x20), at("000100")},
        {"Shift-F9", k.shift_f9, hex_cell(0x30), at("000000")},
        {"F9", k.f9, hex_cell(0x20), at("000100")},
        {"Alt-p", "\033p", hex_cell(0x30), at("000000")},
        {"Alt-O", "\033o", hex_cell(0x20), at("000100")}, // where Alt-p jumped from
        {"Alt-I", "\033i", hex_cell(0x30), at("000000")},
        // mbr applied at 30h: its bootstrap runs to 1EDh, the first partition's status next.
        {"Alt-T",
         "\033t",
         {-1, -1},
         prompt("Template (mbr gpt fat elf png zip mz, none):"),
         "mbr\r",
         prompt_gone("Template (")},
        {"Alt-N", "\033n", hex_cell(0xEE), at("000100")},
        {"Alt-M", "\033m", hex_cell(0x30), at("000000")},
        {"F6",
         k.f6,
         {-1, -1},
         [](const Screen& s) {
             for (const std::string& row : s)
                 if (row.find("Enter 'exit' to return to Quillmor.") != std::string::npos)
                     return true;
             return false;
         },
         "exit\r",
         at("000000")},
        {"Esc",
         "\033",
         {-1, -1},
         prompt("Do you want to quit"),
         "\033",
         prompt_gone("Do you want to quit")},
    };
}

// Runs the steps in an editor started under TERM=term_name.
void run_steps(const std::string& term_name, const KeyForms& forms) {
    SCOPED_TRACE("TERM=" + term_name);
    TempDir dir;
    std::string file = dir.file("k.bin", counting_bytes(0x300));
    std::vector<uint8_t> other_bytes = counting_bytes(0x300);
    other_bytes[0x30] ^= 0xFF;
    other_bytes[0x120] ^= 0xFF;
    std::string other = dir.file("o.bin", other_bytes);
    TmuxSession t(80, 25,
                  "export TERM=" + term_name + "; " + quillmor + " " + shell_quote(file) +
                      "; sleep 60",
                  {"COMSPEC=/bin/sh"});
    ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
    for (const KeyStep& step : every_key(forms, other)) {
        SCOPED_TRACE(step.key);
        t.bytes(step.bytes);
        if (step.cell.first >= 0)
            ASSERT_TRUE(wait_for_cursor(t, step.cell, step.shows)) << t.dump();
        else
            ASSERT_TRUE(t.wait_for(step.shows)) << t.dump();
        if (step.then.empty()) continue;
        t.bytes(step.then);
        ASSERT_TRUE(t.wait_for(step.closed)) << t.dump();
    }
}

} // namespace

TEST(KeysOnEveryTerminal, EveryKeyReachesItsCommandInTheFormsTheTerminalSends) {
    struct Case {
        const char* term;
        const KeyForms* forms;
    } cases[] = {
        {"screen", &xterm_forms},        {"screen-256color", &xterm_forms},
        {"tmux-256color", &xterm_forms}, {"xterm-256color", &xterm_forms},
        {"linux", &xterm_forms},         {"vt100", &xterm_forms},
        {"linux", &linux_console_forms}, {"xterm-256color", &other_forms},
        {"screen", &other_forms},        {"vt100", &other_forms},
    };
    for (const Case& c : cases) run_steps(c.term, *c.forms);
}

// Every form of every key in the backend's table, sent under each terminal type, arrives
// through the backend as that key: the terminal's own description, or what the backend adds
// to it where it lacks the form (Home and End as tmux, rxvt and xterm send them under
// TERM=xterm, vt100 or rxvt-unicode, Ins and Del under vt100).
namespace {

// The forms that a terminal's description gives to a key the editor does not read, which
// keeps them: rxvt's describes \EOA to \EOD as Ctrl-Shift and the cursor keys.
bool bound_elsewhere(const std::string& term, const char* form) {
    return term == "rxvt" && strlen(form) == 3 && form[1] == 'O' && form[2] >= 'A' &&
           form[2] <= 'D';
}

} // namespace

TEST(KeysOnEveryTerminal, EveryFormOfEveryKeyInTheTableArrivesAsThatKey) {
    for (std::string term : {"xterm", "xterm-256color", "vt100", "vt220", "rxvt", "rxvt-unicode",
                             "putty", "screen", "screen-256color", "tmux-256color", "linux"}) {
        if (command_output("infocmp " + term + " >/dev/null 2>&1 && echo known") != "known\n")
            continue; // no description of it on this machine
        SCOPED_TRACE("TERM=" + term);
        TempDir dir;
        std::string out = dir / "keys.txt";
        TmuxSession t(80, 25,
                      "export TERM=" + term + "; " + std::string(KEY_PROBE_BIN) + " " +
                          shell_quote(out) + "; echo probe=$?; sleep 60");
        ASSERT_TRUE(t.wait_for([&](const Screen&) {
            return !read_file(out).empty() || access(out.c_str(), F_OK) == 0;
        })) << t.dump();
        std::string sent;
        std::vector<std::string> want, names;
        auto add = [&](const KeySequences& k) {
            for (const char* form : k.forms) {
                if (form == nullptr) continue;
                sent += std::string(form) + "z"; // a key of its own after each
                char word[8];
                snprintf(word, sizeof word, "%04X", k.word);
                want.push_back(bound_elsewhere(term, form) ? "" : word);
                names.push_back(std::string(k.name) + " " + (form + 1));
            }
        };
        for (const KeySequences& k : key_sequences) add(k);
        if (term == "linux")
            for (const KeySequences& k : linux_console_sequences) add(k);
        t.bytes(sent + "q");
        ASSERT_TRUE(t.wait_for_text("probe=0")) << t.dump();
        // What came for each form: the words between two z's (007A).
        std::vector<std::string> got(1);
        std::istringstream lines(read_text(out));
        for (std::string line; std::getline(lines, line);) {
            if (line == "007A")
                got.emplace_back();
            else
                got.back() += (got.back().empty() ? "" : " ") + line;
        }
        std::string came;
        for (const std::string& g : got) came += "[" + g + "] ";
        ASSERT_EQ(got.size(), want.size() + 1) << came; // a form took its z along
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << names[i];
    }
}

// Home and End as tmux sends them (and the Linux console, PuTTY, rxvt and xterm in both
// cursor modes) reach the file's first and last byte under the terminal types whose
// descriptions name other forms.
TEST(KeysOnEveryTerminal, HomeAndEndReachTheFilesEdgesInEveryFormUnderEveryTerminalType) {
    TempDir dir;
    std::string file = dir.file("h.bin", counting_bytes(0x300));
    for (const char* term : {"xterm", "xterm-256color", "vt100", "rxvt-unicode"}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        TmuxSession t(80, 25,
                      std::string("export TERM=") + term + "; " + quillmor + " " +
                          shell_quote(file) + "; sleep 60");
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        const std::pair<const char*, const char*> forms[] = {{"\033[1~", "\033[4~"},
                                                             {"\033[7~", "\033[8~"},
                                                             {"\033[H", "\033[F"},
                                                             {"\033OH", "\033OF"}};
        for (const auto& [home, end] : forms) {
            SCOPED_TRACE(home + 1);
            t.bytes(end);
            ASSERT_TRUE(wait_for_cursor(t, hex_cell(0xFF), [](const Screen& s) {
                return window_at(s, "000200");
            })) << t.dump();
            t.bytes(home);
            ASSERT_TRUE(wait_for_cursor(t, hex_cell(0), [](const Screen& s) {
                return window_at(s, "000000");
            })) << t.dump();
        }
    }
}

// A function key whose bytes a slow link splits still arrives as that key; a lone Esc is
// still the Esc key; ESCDELAY from the environment says how long the rest may take.
TEST(KeysOnEveryTerminal, AFunctionKeySplitBySlowLinkIsStillThatKey) {
    struct Case {
        const char* escdelay; // the environment's ESCDELAY, "" for none
        bool whole;           // F1 arrives as F1 (else the Esc alone asks to quit)
    } cases[] = {
        {"", true},
        {"400", true},
        {"10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ESCDELAY=") + c.escdelay);
        TempDir dir;
        std::string file = dir.file("s.bin", counting_bytes(0x300));
        std::string env = c.escdelay[0] != 0 ? std::string("export ESCDELAY=") + c.escdelay + "; "
                                             : std::string("unset ESCDELAY; ");
        TmuxSession t(80, 25, env + quillmor + " " + shell_quote(file) + "; sleep 60");
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        for (int round = 0; round < 3; ++round) {
            for (char b : std::string("\033OP")) {
                // 20 ms apart: a gap the default delay of 100 ms still covers when the
                // machine is busy and each send itself takes a while.
                t.bytes(std::string(1, b));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const char* shown = c.whole ? "Enter Offset/100H:" : "Do you want to quit";
            ASSERT_TRUE(t.wait_for_text(shown)) << "round " << round << "\n" << t.dump();
            EXPECT_FALSE(row_has(t.screen(), 22, c.whole ? "Do you want to quit" : "Offset"))
                << t.dump();
            t.bytes("\033"); // cancels the prompt, or answers no to the question
            ASSERT_TRUE(t.wait_for([&](const Screen& s) { return row_lacks(s, 22, shown); }))
                << t.dump();
            if (!c.whole) break; // the O and P typed after the Esc went to the quit question
        }
        t.bytes("\033");
        ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
    }
}

namespace {

// An SGR mouse report: button code b at the 0-based cell, pressed or released.
std::string sgr(int b, std::pair<int, int> cell, bool press = true) {
    return "\033[<" + std::to_string(b) + ";" + std::to_string(cell.first + 1) + ";" +
           std::to_string(cell.second + 1) + (press ? "M" : "m");
}
std::string click(std::pair<int, int> cell) {
    return sgr(0, cell) + sgr(0, cell, false);
}

class Mouse : public ::testing::Test {
  protected:
    TempDir dir;
    std::string file = dir.file("m.bin", counting_bytes(0x300));
};

} // namespace

TEST_F(Mouse, AClickPutsTheCursorOnTheByteInThePaneItFellOn) {
    EditorSession t(80, 25, file, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    EXPECT_EQ(t.format("#{mouse_sgr_flag} #{mouse_standard_flag}"), "1 1");
    struct Case {
        const char* what;
        std::string report;
        std::pair<int, int> cursor; // where the cursor stands after it
    } cases[] = {
        {"a high digit", click({16, 4}), {16, 4}},
        {"a low digit", click({38, 9}), {38, 9}},
        {"the character pane switches panes", click({70, 5}), {70, 5}},
        {"a digit switches back", click({13, 17}), {13, 17}},
        {"the last byte's character", click({78, 17}), {78, 17}},
        {"the blank between two bytes does nothing", click({15, 4}), {78, 17}},
        {"the frame does nothing", click({61, 4}), {78, 17}},
        {"the offset column does nothing", click({5, 4}), {78, 17}},
        {"the row above the panes does nothing", click({20, 1}), {78, 17}},
        {"the prompt area does nothing", click({20, 22}), {78, 17}},
        {"a click with Shift is the terminal's", sgr(4, {19, 5}), {78, 17}},
        {"a click with Ctrl is no click", sgr(16, {19, 5}), {78, 17}},
        {"the right button does nothing", sgr(2, {19, 5}), {78, 17}},
        {"a release alone does nothing", sgr(0, {19, 5}, false), {78, 17}},
        {"the X10 form is read too", "\033[M" + std::string({32, 32 + 17, 32 + 7}), {16, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.bytes(c.report);
        ASSERT_TRUE(wait_for_cursor(t, c.cursor)) << t.cursor().first << "," << t.cursor().second;
        // Nothing of the report was typed: the window holds its bytes and no question opened.
        EXPECT_TRUE(row_starts(t.screen(), 2, "▒  000000  ║ 00 01 02")) << t.dump();
        EXPECT_FALSE(row_has(t.last_screen(), 22, "Save")) << t.dump();
    }
    // A key typed after a click acts on the byte clicked, in its pane.
    t.bytes(click({70, 5}) + "Z");
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return row_has(s, 5, "Z"); })) << t.dump();
    EXPECT_TRUE(row_starts(t.last_screen(), 5, "▒  000030  ║ 30 31 32 33 34 35 36 5A")) << t.dump();
}

TEST_F(Mouse, TheWheelPagesAsPgUpAndPgDnDoTheSaveQuestionIncluded) {
    EditorSession t(80, 25, file, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    t.bytes(click({19, 4}));
    ASSERT_TRUE(wait_for_cursor(t, {19, 4})) << t.dump();
    t.bytes(sgr(65, {40, 10}));
    ASSERT_TRUE(wait_for_cursor(t, {19, 4}, [](auto& s) { return window_at(s, "000100"); }))
        << t.dump();
    t.bytes(sgr(64, {40, 10}));
    ASSERT_TRUE(wait_for_cursor(t, {19, 4}, [](auto& s) { return window_at(s, "000000"); }))
        << t.dump();
    t.bytes(sgr(64, {40, 10})); // the first sector: nothing happens
    t.bytes("A");
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 4, "▒  000020  ║ 20 21 A2"); }))
        << t.dump();
    t.bytes(sgr(65, {40, 10}));
    ASSERT_TRUE(t.wait_for_text("Save patched Sector (CR=Yes/ESC=No) ?")) << t.dump();
    t.bytes("\r");
    ASSERT_TRUE(t.wait_for([](auto& s) { return window_at(s, "000100"); })) << t.dump();
    std::vector<uint8_t> want = counting_bytes(0x300);
    want[0x22] = 0xA2;
    EXPECT_EQ(read_file(file), want);
}

TEST_F(Mouse, NoMouseOrATerminalWithoutReportsLeavesTheMouseToTheTerminal) {
    for (const char* setting : {"export NO_MOUSE=1", "export TERM=vt100", "export TERM=linux"}) {
        SCOPED_TRACE(setting);
        TmuxSession t(80, 25,
                      std::string(setting) + "; " + quillmor + " " + shell_quote(file) +
                          "; sleep 60");
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        EXPECT_EQ(t.format("#{mouse_any_flag}"), "0");
        // A report that comes all the same types nothing and moves nothing.
        t.bytes(click({70, 5}) + sgr(65, {40, 10}));
        t.keys({"Right"});
        ASSERT_TRUE(wait_for_cursor(t, {14, 2})) << t.dump();
        EXPECT_TRUE(row_starts(t.screen(), 2, "▒  000000  ║ 00 01 02")) << t.dump();
    }
}

// A report that starts as a mouse report but is none (a sign, a colon, a fourth field, a
// letter or a character past ASCII in it, its end missing, an X10 byte below 32) is read to
// its end and types nothing in either pane, with the mouse on or off.
TEST_F(Mouse, AReportThatIsNoReportIsReadWholeAndTypesNothing) {
    const std::string reports[] = {
        "\033[<0;-5;3M",        "\033[<0:1;17;3M", "\033[<0;17;3;5M", "\033[<0;1a;3M",
        "\033[<0;1\xC3\xA9;3M", "\033[<0;17;3",    "\033[M\001!!",
    };
    for (const char* setting : {"unset NO_MOUSE", "export NO_MOUSE=1"}) {
        SCOPED_TRACE(setting);
        TmuxSession t(80, 25,
                      std::string(setting) + "; " + quillmor + " " + shell_quote(file) +
                          "; sleep 60");
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        Screen before = t.screen();
        for (std::pair<int, int> home : {hex_cell(0), char_cell(0)}) {
            if (home == char_cell(0)) t.bytes("\t");
            ASSERT_TRUE(wait_for_cursor(t, home)) << t.dump();
            for (const std::string& report : reports) {
                SCOPED_TRACE(report.substr(1));
                t.bytes(report);
                t.keys({"Right"}); // the next key is a key again
                ASSERT_TRUE(wait_for_cursor(t, {home.first + 1, home.second})) << t.dump();
                t.keys({"Left"});
                ASSERT_TRUE(wait_for_cursor(t, home)) << t.dump();
                Screen now = t.screen();
                for (size_t row = 2; row < 18; ++row) EXPECT_EQ(now[row], before[row]) << row;
                EXPECT_FALSE(row_has(now, 22, "Save")) << t.dump();
            }
        }
    }
    EXPECT_EQ(read_file(file), counting_bytes(0x300));
}

// The terminal's mouse mode is the editor's own, like its other modes: off whenever the
// terminal is given back, on again when it is taken back.
TEST_F(Mouse, TheMouseModeIsOffAtTheEndInTheShellAndAfterASignal) {
    {
        TmuxSession t(80, 25, quillmor + " " + shell_quote(file) + "; " + status_and_modes_after,
                      {"COMSPEC=/bin/sh"});
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        EXPECT_EQ(t.format("#{mouse_any_flag}"), "1");
        t.keys({"F6"});
        ASSERT_TRUE(t.wait_for_text("to return to Quillmor")) << t.dump();
        EXPECT_EQ(t.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
        t.text("exit");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        EXPECT_EQ(t.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1");
        t.keys({"Escape"});
        ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
        EXPECT_EQ(t.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
    }
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(sig);
        TmuxSession t(80, 25, quillmor + " " + shell_quote(file) + "; " + status_and_modes_after);
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        ASSERT_EQ(t.format("#{mouse_any_flag}"), "1");
        int pid = editor_pid(t);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        ASSERT_TRUE(t.wait_for_text("status=" + std::to_string(128 + sig))) << t.dump();
        EXPECT_EQ(t.format("#{mouse_any_flag} #{mouse_sgr_flag}"), "0 0");
    }
}
