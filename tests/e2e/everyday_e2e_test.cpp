// Everyday feedback on a real screen: what a search read and what it found, a change
// to a read-only file, and undo.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

// Drives the editor through tmux and checks the message rows 22 and 23, the byte rows and the
// cursor after searches, edits, undo and bookmark jumps. The files are mostly dots, 2E in hex,
// with a few planted bytes whose offsets decide where the cursor must land. For an offset in a
// window, the row is 2 plus its second last hex digit, and the column is 13 + 3n in the hex pane
// or 63 + n in the character pane, n being the last digit.
static const std::string quillmor = QUILLMOR_BIN;

class EverydayInTerminal : public ::testing::Test {
  protected:
    TempDir dir;
    std::string file = dir.file("data.bin", make_bytes());

    // Static, so that it can fill the file while the fixture is being built and serve again later
    // as the expected content.
    static std::vector<unsigned char> make_bytes() {
        std::vector<unsigned char> b(0x400, '.');
        const std::string word = "GLIBC_2.34";
        std::copy(word.begin(), word.end(), b.begin() + 0x123);
        // The only zero byte in the file, so a search for 00 can stop nowhere else; offset 0x40
        // puts it on screen row 6.
        b[0x40] = 0;
        return b;
    }
};

TEST_F(EverydayInTerminal, ASearchSaysWhatItReadAndMarksWhatItFound) {
    EditorSession t(80, 24, file, "000400");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"F2"});
    ASSERT_TRUE(t.wait_for_text("separate them by commas:")) << t.dump();
    t.text("GLIBC");
    t.keys({"Enter"}); // read as 00, which stands at 0x40
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 22, "Found.      bytes 00") &&
               row_starts(s, 23,
                          "GLIBC is not hex: text is searched from the character pane (Tab)");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 6));
    t.keys({"Tab", "F2"});
    ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
    t.text("GLIBC");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Found.      "); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63 + 3, 2 + 2)); // 0x123, in the window at 0x100
    // The five bytes found stand out in both panes: a colour of their own.
    std::vector<std::string> marked = t.screen(true);
    // Moving the cursor takes the mark away, which gives the same row without it to compare. Row 3
    // must be equal in both captures, so the colour did not spill over to the row above.
    t.keys({"Right"});
    ASSERT_TRUE(t.wait_for([&](auto& s) { return s[4] != marked[4]; }, true)) << t.dump();
    std::vector<std::string> plain = t.screen(true);
    EXPECT_NE(marked[4].find("46m"), std::string::npos) << marked[4]; // cyan behind them
    EXPECT_EQ(plain[4].find("46m"), std::string::npos) << plain[4];
    EXPECT_EQ(marked[3], plain[3]);
}

TEST_F(EverydayInTerminal, TheFirstChangeToAReadOnlyFileSaysItCannotBeSaved) {
    // Where permissions do not hold the user back, as for root, the file may stay writable, and
    // the test would then have nothing to show.
    if (!make_unwritable(file)) GTEST_SKIP() << "files cannot be made unwritable here";
    EditorSession t(80, 24, file, "*DATA.BIN");
    ASSERT_TRUE(t.started) << t.dump();
    t.text("41");
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 22, "File is read-only: changes cannot be saved.") &&
               row_starts(s, 2, "▒  000000  ║ 41 2E");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(16, 2));
    t.keys({"PageDown"}); // no save question: the change is dropped
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, "000100"); })) << t.dump();
    for (const std::string& row : t.last_screen())
        EXPECT_EQ(row.find("Save patched"), std::string::npos);
}

TEST_F(EverydayInTerminal, F7AndAlt7TakeBackTheTypedKeysOfTheSector) {
    EditorSession t(80, 24, file, "000400");
    ASSERT_TRUE(t.started) << t.dump();
    // Four digits make four steps to undo, two for each byte. Taking back the last one returns
    // only the low digit of byte 1, from 42 to 4E, since the byte was 2E before.
    t.text("4142");
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000000  ║ 41 42 2E"); }))
        << t.dump();
    t.keys({"F7"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000000  ║ 41 4E 2E"); }))
        << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(17, 2)); // back on the digit taken back
    // Three presses undo the digits left, 4E to 2E in byte 1, then 41 to 4E and 4E to 2E in byte
    // 0. The fourth brings the message, and Alt-7 counts as one of the four.
    t.keys({"M-7", "F7", "F7", "F7"});            // the last one finds nothing left
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 2, "▒  000000  ║ 2E 2E 2E") && row_starts(s, 22, "Nothing to undo");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 2));
    t.keys({"PageDown"}); // nothing marked: no question
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, "000100"); })) << t.dump();
    for (const std::string& row : t.last_screen())
        EXPECT_EQ(row.find("Save patched"), std::string::npos);
    EXPECT_EQ(read_file(file), make_bytes());
}

TEST_F(EverydayInTerminal, BookmarksAndAPhraseAsATerminalSendsThem) {
    std::vector<unsigned char> bytes(0x400, '.');
    const std::string phrase = "hello world";
    // The eleven bytes run from 0x2F8 to 0x302, so the match crosses from the window at 0x200 into
    // the next one.
    std::copy(phrase.begin(), phrase.end(), bytes.begin() + 0x2F8);
    std::string path = dir.file("phrase.bin", bytes);
    EditorSession t(80, 24, path, "000400");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"F1"});
    t.text("@123");
    t.keys({"Enter", "M-k"});
    ASSERT_TRUE(t.wait_for_text("Bookmark to set (a-z):")) << t.dump();
    t.text("a");
    ASSERT_TRUE(t.wait_for_text("Bookmark a set at 000123h.")) << t.dump();
    t.keys({"Tab", "F2"});
    ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
    // The file holds the phrase in small letters, so the search must ignore case to find it, and
    // the quotes keep the space inside the phrase. The message shows the bytes as typed, 48 for H,
    // not the 68 in the file.
    t.text("~\"HELLO WORLD\"");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 22, "Found.      bytes 48 45 4C 4C 4F 20 57 4F 52 4C 44");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63 + 8, 2 + 15)); // 0x2F8, in the window at 0x200
    // The bookmark was set from the hex pane, but the jump keeps the pane in use now, so the
    // cursor is expected at a character column.
    t.keys({"M-j", "a"});
    ASSERT_TRUE(t.wait_for([&](auto&) { return t.cursor() == std::make_pair(63 + 3, 2 + 2); }))
        << t.dump();
    t.keys({"M-j", "?"});
    ASSERT_TRUE(t.wait_for_text("a 000123h  1 Bookmark")) << t.dump();
}
