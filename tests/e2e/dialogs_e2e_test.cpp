// The dialogs in a real terminal: search, go to sector, switch file, shell.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

// Drives the editor through tmux: a test starts a session, sends keys, waits until the screen
// shows the answer, then compares cursor and rows. Waiting comes first because the editor redraws
// in its own time. Cursors are (column, row) pairs: a window of 0x100 bytes fills rows 2 to 17,
// sixteen bytes to a row, with byte n of a row at column 13 + 3n in the hex pane and 63 + n in the
// character pane.
static const std::string quillmor = QUILLMOR_BIN;

class DialogsInTerminal : public ::testing::Test {
  protected:
    // The order of these members matters: file is built from dir and bytes, so both must be
    // declared above it.
    TempDir dir;
    std::vector<unsigned char> bytes = make_bytes();
    std::string file = dir.file("data.bin", bytes);

    static std::vector<unsigned char> make_bytes() {
        std::vector<unsigned char> b = counting_bytes(0x1000);
        const std::string word = "NEEDLE";
        // The word replaces six bytes, so the size stays 0x1000. The two places lie in different
        // windows, 0x300 and 0xA00, which makes a repeated search move the window.
        std::copy(word.begin(), word.end(), b.begin() + 0x345);
        std::copy(word.begin(), word.end(), b.begin() + 0xA10);
        return b;
    }
};

TEST_F(DialogsInTerminal, FindsHexListsAndTextAndRepeats) {
    EditorSession t(80, 25, file, "001000");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"F2"});
    ASSERT_TRUE(t.wait_for_text("Enter Hex Byte Value(s) to find; separate them by commas:"))
        << t.dump();
    // These are the codes of N, E, E. The counting bytes never hold 45 twice in a row, so only the
    // two planted words match.
    t.text("4e,45,45");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 22, "Found.      ") && row_starts(s, 2, "▒  000300");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13 + 3 * 5, 2 + 4)); // 0x345
    t.keys({"F3"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return row_starts(s, 2, "▒  000A00"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 3)); // 0xA10
    // Tab changes the pane, and the pane decides what F2 asks for: hex bytes before, text now.
    t.keys({"Tab", "F2"});
    ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
    t.text("NEEDLE");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Not found.  ")) << t.dump(); // none after the cursor
    // Eight windows back from 0xA00 is 0x200, ahead of the first word, so F3 finds the text at
    // 0x345, now shown with the cursor in the character pane.
    t.repeat(8, "PageUp");
    t.keys({"F3"});
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 22, "Found.") && row_starts(s, 2, "▒  000300");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63 + 5, 2 + 4));
}

TEST_F(DialogsInTerminal, GoesToASectorByNumber) {
    EditorSession t(80, 25, file, "001000");
    ASSERT_TRUE(t.started) << t.dump();
    // Two steps right cross the two digits of byte 0, so the cursor stands on byte 1 of the second
    // row: column 13 + 3 = 16, row 3. The jump must keep that place within the new window.
    t.keys({"Right", "Right", "Down", "F1"});
    ASSERT_TRUE(t.wait_for_text("Enter Offset/100H: ")) << t.dump();
    t.text("c");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return row_starts(s, 2, "▒  000C00"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(16, 3));
    t.keys({"F1"});
    t.text("10");
    t.keys({"Enter"}); // 0x1000 is the end of the file: refused, and told why
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 22, "Sector 10h is past the end (last sector Fh)");
    })) << t.dump();
    // A refused number leaves both window and cursor as they were.
    EXPECT_TRUE(row_starts(t.screen(), 2, "▒  000C00"));
    EXPECT_EQ(t.cursor(), std::make_pair(16, 3));
}

TEST_F(DialogsInTerminal, GoesToAByteByOffsetOrSaysWhyNot) {
    EditorSession t(80, 24, file, "001000");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"Tab", "F1"});
    ASSERT_TRUE(t.wait_for_text("Enter Offset/100H: ")) << t.dump();
    // The @ makes the number a byte offset instead of a sector: A37h is window A00h, row 3, byte
    // 7.
    t.text("@a37");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return row_starts(s, 2, "▒  000A00"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63 + 7, 2 + 3)); // the byte at A37h, character pane
    t.keys({"F1"});
    t.text("ZZ");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return row_starts(s, 22, "Not a hex number: ZZ"); }))
        << t.dump();
    t.keys({"F1"});
    // The size itself is the first offset refused, since the last byte is at FFFh.
    t.text("@1000");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 22, "Offset 1000h is past the end (size 1000h)");
    })) << t.dump();
    EXPECT_TRUE(row_starts(t.screen(), 2, "▒  000A00"));
    EXPECT_EQ(t.cursor(), std::make_pair(70, 5));
}

TEST_F(DialogsInTerminal, SwitchesToAnotherFileOrSaysWhyNot) {
    std::string other = dir.file("other.bin", counting_bytes(0x77));
    // Starting inside the folder lets the test type bare file names at the prompt.
    TmuxSession t(80, 25, "cd " + shell_quote(dir.path) + " && " + quillmor + " data.bin");
    ASSERT_TRUE(t.wait_for_text("001000")) << t.dump();
    t.keys({"F5"});
    ASSERT_TRUE(t.wait_for_text("Enter new Filename: ")) << t.dump();
    t.text("missing.bin");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Error opening File 'missing.bin'")) << t.dump();
    // After the failed switch the old file must still be the one on show.
    EXPECT_NE(t.last_screen()[20].find("DATA.BIN"), std::string::npos);
    t.keys({"F5"});
    t.text("other.bin");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return s[20].find("OTHER.BIN") != std::string::npos; }))
        << t.dump();
    // Row 20 also carries the file size in hex, here 77h.
    EXPECT_TRUE(row_starts(t.last_screen(), 20, "▒  000077"));
}

TEST_F(DialogsInTerminal, LendsTheTerminalToAShellAndComesBack) {
    EditorSession t(80, 25, file, "001000", {"COMSPEC=/bin/sh"});
    ASSERT_TRUE(t.started) << t.dump();
    // Leaving the first window beforehand shows that the editor returns to 0x100 and doesn't start
    // over at 0.
    t.keys({"PageDown", "F6"});
    ASSERT_TRUE(t.wait_for_text("Enter 'exit' to return to Quillmor.")) << t.dump();
    // The typed line itself holds no 42, so finding shell-says-42 proves that a shell worked it
    // out, not merely that the keys were echoed.
    t.text("echo shell-says-$((6*7))");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("shell-says-42")) << t.dump();
    t.text("exit");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return row_starts(s, 2, "▒  000100  ║ 00 01 02"); }))
        << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 2));
    for (const std::string& row : t.last_screen())
        EXPECT_EQ(row.find("shell-says"), std::string::npos);
}

TEST_F(DialogsInTerminal, AltAndADigitStandForTheFunctionKeys) {
    EditorSession t(80, 25, file, "001000");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"M-1"});
    ASSERT_TRUE(t.wait_for_text("Enter Offset/100H: ")) << t.dump();
    // A terminal sends Alt with a digit as ESC and then the digit, so the editor gets two ESCs and
    // a 2 here and must take the first as a key of its own.
    t.keys({"Escape", "M-2"});
    ASSERT_TRUE(t.wait_for_text("Enter Hex Byte Value(s) to find")) << t.dump();
    t.keys({"Escape"});
    // The prompt has to be gone before the next Escape, or that key might only close it and never
    // raise the quit question.
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return s[22].find_first_not_of(' ') == std::string::npos;
    })) << t.dump();
    t.keys({"Escape"}); // a lone Esc is still Esc: the quit question
    EXPECT_TRUE(t.wait_for_text("Do you want to quit (CR=Yes/ESC=No) ? ")) << t.dump();
}
