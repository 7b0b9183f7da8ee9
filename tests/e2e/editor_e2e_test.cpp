// QUILLMOR in a real terminal: what a person sees and what their keys do.

#include "screen_fixtures.h"
#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

// Runs the program inside tmux sessions, sends it keys and compares the rows and the cursor tmux
// reports with what is expected. The program draws in its own time, so a test waits for text that
// shows the new state before it goes on to the next check, and a failed wait prints the session's
// dump. Cursor pairs are column then row, from 0: byte n of a row has its first hex digit at
// column 13 + 3n and its character at 63 + n, and the sixteen byte rows are screen rows 2 to 17.
// Tests that change or could change a file also read it back from disk.
static const std::string quillmor = QUILLMOR_BIN;

// GoogleTest builds a new fixture for each test, so a test that saves changes leaves the others'
// files as they were. dir must stay declared before file: members are initialised in that order,
// and file's initialiser already uses dir.
class EditorInTerminal : public ::testing::Test {
  protected:
    TempDir dir;
    std::string file = dir.file("data.bin", counting_bytes(0x400));
};

// The 22 rows of the frame must be the same at both heights, with the message row 22 blank below
// them. The wait is for row 20, near the bottom of the frame, so that the rows above it are likely
// drawn when the whole screen is compared.
TEST_F(EditorInTerminal, ShowsTheFirstSectorCellForCellAt80x25And80x24) {
    for (int rows : {25, 24}) {
        TmuxSession t(80, rows, quillmor + " " + shell_quote(file));
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 20, "▒  000400"); })) << t.dump();
        std::vector<std::string> screen = t.last_screen();
        ASSERT_EQ(screen.size(), static_cast<size_t>(rows));
        for (int row = 0; row < 22; ++row) {
            EXPECT_EQ(screen[row], counting_file_screen[row]) << "rows " << rows << ", row " << row;
        }
        EXPECT_EQ(screen[22], std::string(80, ' '));
        EXPECT_EQ(t.cursor(), std::make_pair(13, 2));
    }
}

TEST_F(EditorInTerminal, PagesWithPgDnAndPgUp) {
    EditorSession t(80, 25, file, "000400");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"PageDown"});
    // The bytes count up and wrap at 256, so every window of this file holds the same values; the
    // offset 000100 is what tells this window from the first.
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100  ║ 00 01 02"); }))
        << t.dump();
    // From 0x100 two presses reach 0x300, the last 0x100 bytes of a 0x400 byte file, and the third
    // must change nothing. One PageUp then has to show 0x200, which proves that the extra press
    // was not counted.
    t.keys({"PageDown", "PageDown", "PageDown"}); // the last window is at 0x300
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000300"); })) << t.dump();
    t.keys({"PageUp"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000200"); })) << t.dump();
}

TEST_F(EditorInTerminal, EscEnterQuitsWithStatusZeroAndTheShellScreenComesBack) {
    // The shell stops at read, so the user's screen can be captured before the editor starts. The
    // Enter that ends read also moves the shell's cursor down a line, which is why the status is
    // expected on row 2 and not on row 1.
    TmuxSession t(80, 25,
                  "printf 'user screen line\\n'; read go; " + quillmor + " " + shell_quote(file) +
                      "; echo status=$?; sleep 60"); // alive, so that tmux adds no notice
    ASSERT_TRUE(t.wait_for_text("user screen line"));
    std::vector<std::string> before = t.screen();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("000400")) << t.dump();
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 22, "Do you want to quit (CR=Yes/ESC=No) ? ");
    })) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
    std::vector<std::string> after = t.last_screen();
    // The user's lines as they were, then the line ended by Enter, then the status.
    EXPECT_EQ(after[0], before[0]) << t.dump();
    EXPECT_EQ(after[1], before[1]) << t.dump();
    EXPECT_EQ(after[2].substr(0, 8), "status=0") << t.dump();
    EXPECT_EQ(read_file(file), counting_bytes(0x400));
}

// Whether a screen captured with escapes sets the SGR attribute params somewhere.
static bool screen_has_sgr(const std::vector<std::string>& rows, const std::string& params) {
    // A parameter is found when it stands alone, last or first in a sequence: 44 is found in 44m,
    // 37;44m and 44;37m, but not in the middle, as in 1;44;37m. The bracket or semicolon before it
    // keeps 7 from matching the end of 37.
    for (const std::string& row : rows)
        if (row.find("\033[" + params + "m") != std::string::npos ||
            row.find(";" + params + "m") != std::string::npos ||
            row.find("\033[" + params + ";") != std::string::npos)
            return true;
    return false;
}

TEST_F(EditorInTerminal, DrawsInWhiteOnBlueOrInReverseVideoWithoutColours) {
    {
        EditorSession t(80, 25, file, "000400");
        ASSERT_TRUE(t.started) << t.dump();
        EXPECT_TRUE(screen_has_sgr(t.screen(true), "44")) << t.dump(); // blue background
    }
    {
        EditorSession t(80, 25, file, "000400", {"NO_COLOR=1"});
        ASSERT_TRUE(t.started) << t.dump();
        std::vector<std::string> rows = t.screen(true);
        EXPECT_TRUE(screen_has_sgr(rows, "7")) << t.dump(); // reverse video
        EXPECT_FALSE(screen_has_sgr(rows, "44")) << t.dump();
    }
}

TEST_F(EditorInTerminal, ATypedByteIsMarkedInYellowOrBoldUntilItsWindowIsSaved) {
    struct Case {
        std::vector<std::string> env;
        // Yellow may come back from tmux as the normal colour 33 or the bright one 93, so either
        // will do; without colours the mark is bold, 1.
        std::vector<std::string> marks; // SGR params, one of which marks the byte
    } cases[] = {{{}, {"33", "93"}}, {{"NO_COLOR=1"}, {"1"}}};
    for (const Case& c : cases) {
        EditorSession t(80, 25, file, "000400", c.env);
        ASSERT_TRUE(t.started) << t.dump();
        // Looks at row 2 alone, where the typed byte 0 stands, so that attributes elsewhere on the
        // screen do not count. A capture with fewer than three rows counts as unmarked, and the
        // wait simply tries again.
        auto marked = [&](const std::vector<std::string>& rows) {
            std::vector<std::string> row2 = {rows.size() > 2 ? rows[2] : ""};
            for (const std::string& m : c.marks)
                if (screen_has_sgr(row2, m)) return true;
            return false;
        };
        EXPECT_FALSE(marked(t.screen(true))) << t.dump();
        t.text("ab");
        ASSERT_TRUE(t.wait_for([&](auto& s) { return marked(s); }, true)) << t.dump();
        t.keys({"PageDown"});
        ASSERT_TRUE(t.wait_for_text("Save patched Sector")) << t.dump();
        t.keys({"Enter"});
        // The next window first: until then the screen still shows the marked byte.
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
        t.keys({"PageUp"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000000  ║ AB 01"); }))
            << t.dump();
        EXPECT_FALSE(marked(t.screen(true))) << t.dump();
    }
}

TEST_F(EditorInTerminal, WithoutAFileNameAsksForOneAndEnterEndsAtOnce) {
    TmuxSession t(80, 25, quillmor + "; echo status=$?");
    ASSERT_TRUE(t.wait_for_text("Enter File to Edit: ")) << t.dump();
    std::vector<std::string> s = t.last_screen();
    EXPECT_EQ(s[0].substr(0, 14), "QUILLMOR V2.00");
    EXPECT_EQ(s[1].find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(s[2].substr(0, 42), "Invocation Syntax: QUILLMOR [D] <filename>");
    EXPECT_EQ(s[3].substr(0, 54), "Option D -> Filedump to Stdout; No Option -> Edit File");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_for_text("status=0")) << t.dump();
}

TEST_F(EditorInTerminal, WithoutAFileNameEditsTheFileTyped) {
    // Three words are not taken as a file name, so the prompt comes up here too. The cd lets the
    // name typed at the prompt be relative to the test's directory.
    TmuxSession t(80, 25, "cd " + shell_quote(dir.path) + " && " + quillmor + " one two three");
    ASSERT_TRUE(t.wait_for_text("Enter File to Edit: ")) << t.dump();
    t.text("dta.bin");
    // Six backspaces cut the seven characters of dta.bin down to d, and ata.bin then makes it
    // data.bin. The file opens only if the erased characters are really gone from the name.
    t.keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    t.text("ata.bin");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 20, "▒  000400") && s[20].find("DATA.BIN") != std::string::npos;
    })) << t.dump();
}

TEST_F(EditorInTerminal, ATooSmallTerminalShowsANoticeUntilItGrows) {
    EditorSession t(70, 20, file, "at least 80 x 24");
    ASSERT_TRUE(t.started) << t.dump();
    // If this key were kept for later, the grown screen would open at 0x100; the wait below asks
    // for 000000 instead.
    t.keys({"PageDown"}); // not seen while the screen cannot show it
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000000  ║ 00 01"); }))
        << t.dump();
}

TEST_F(EditorInTerminal, TypedBytesAreSavedAndNothingElseChanges) {
    std::string three = dir.file("three.bin", counting_bytes(0x300));
    EditorSession t(80, 25, three, "000300", {}, "echo status=$?; sleep 60");
    ASSERT_TRUE(t.started) << t.dump();
    // Six digits in mixed case fill three bytes and leave the cursor on byte 3, so the Tab that
    // follows carries on there in the character pane. Byte 7 must still read 07 afterwards.
    t.text("c0FFee"); // bytes 0 to 2 in the hex pane
    t.keys({"Tab"});
    t.text("Hi!é"); // bytes 3 to 6 in the character pane; é is CP437 82
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 2, "▒  000000  ║ C0 FF EE 48 69 21 82 07");
    })) << t.dump();
    // Leaving with unsaved changes asks twice, first whether to quit and then whether to save, and
    // each question needs its own Enter.
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Save patched Sector (CR=Yes/ESC=No) ? ")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
    std::vector<unsigned char> expected = counting_bytes(0x300);
    expected[0] = 0xC0, expected[1] = 0xFF, expected[2] = 0xEE;
    expected[3] = 'H', expected[4] = 'i', expected[5] = '!', expected[6] = 0x82;
    EXPECT_EQ(read_file(three), expected);
}

TEST_F(EditorInTerminal, ArrowsWalkAThreeSectorFileInBothPanes) {
    std::string three = dir.file("three.bin", counting_bytes(0x300));
    EditorSession t(80, 25, three, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    // 0x300 bytes have 1536 digits, so 1535 presses reach the last one and the 1536th must stay
    // there: column 59, the second digit of the byte at 58, on row 17 of the window at 0x200.
    t.repeat(3 * 512, "Right"); // every digit of the file, and one more that stays
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 2, "▒  000200") && row_starts(s, 21, "↑") &&
               t.cursor() == std::make_pair(59, 17);
    })) << t.dump();
    t.keys({"Tab"});
    // Here a press moves a whole byte: 767 bring the cursor from 0x2FF to 0, and the 768th has
    // nowhere to go.
    t.repeat(3 * 256, "Left"); // every character back to the first, and one more
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 2, "▒  000000") && row_starts(s, 0, "↓") &&
               t.cursor() == std::make_pair(63, 2);
    })) << t.dump();
    // Fifteen presses reach the last row of the first window, the sixteenth enters the window at
    // 0x100 on its first row, and the seventeenth ends on its second, screen row 3.
    t.repeat(17, "Down");
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 2, "▒  000100") && t.cursor() == std::make_pair(63, 3);
    })) << t.dump();
    for (const std::string& row : t.last_screen())
        EXPECT_EQ(row.find("Save patched"), std::string::npos);
    EXPECT_EQ(read_file(three), counting_bytes(0x300));
}

TEST_F(EditorInTerminal, F4AndAlt4StepTheValueInspectorOnTheLastRowOf80x24) {
    EditorSession t(80, 24, file, "000400");
    ASSERT_TRUE(t.started) << t.dump();
    EXPECT_EQ(t.screen()[23], std::string(80, ' '));
    // The values are little endian: bytes 00 01 give 256 at offset 0, 01 02 give 513 at offset 1,
    // and 01 02 03 04 give 0x04030201, which is 67305985.
    t.keys({"F4"}); // the first press shows where the cursor is
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000000h = 0  LE  u8 0  s8 0  u16 256  s16 256");
    })) << t.dump();
    // Two presses, because the cursor in the hex pane moves digit by digit.
    t.keys({"Right", "Right"}); // byte 1
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000001h = 1  LE  u8 1  s8 1  u16 513  s16 513");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(16, 2)); // the cursor stays in the pane
    t.keys({"M-4"});
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000001h = 1  LE  u32 67305985  s32 67305985");
    })) << t.dump();
    t.repeat(9, "F4"); // the other number views, the field view, the instruction view, then off
    ASSERT_TRUE(t.wait_for([](auto& s) { return s.size() == 24 && s[23] == std::string(80, ' '); }))
        << t.dump();
}
