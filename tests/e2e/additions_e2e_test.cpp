// The searches both ways and without case, and the compare with another file, on a real
// screen, with the keys a terminal sends for Shift-F3 and Shift-F9 (its F15 and F21).

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <string>

#include <gtest/gtest.h>

// The words all start a row, so the column stays 63, the first of the character pane, and the row
// is 2 plus the offset's second-last hex digit: 0x150 lies in sector 0x100, row 2 + 5 = 7.
TEST(SearchWaysInTerminal, ShiftF3GoesBackAndATildeFindsEitherCase) {
    TempDir dir;
    std::vector<unsigned char> bytes(0x300, '.');
    const std::string words[] = {"QUILL", "quill", "QuIlL"};
    const size_t places[] = {0x10, 0x150, 0x2F0};
    for (int i = 0; i < 3; ++i)
        std::copy(words[i].begin(), words[i].end(), bytes.begin() + places[i]);
    EditorSession t(80, 24, dir.file("words.bin", bytes), "000300");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"Tab", "F2"});
    ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
    t.text("~quill");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Found.      "); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 3)); // 0x10
    t.keys({"F3"});
    // "Found." is already on row 22 from the first search, so it is the new sector's offset in row
    // 2 that shows F3 has done its work and the cursor can be read.
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 7)); // 0x150
    t.keys({"F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000200"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 17)); // 0x2F0
    t.keys({"S-F3"});                              // back into the sector before
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 7));
    t.keys({"S-F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000000"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 3));
    // Nothing matches before 0x10: the search must not wrap round to 0x2F0, and the cursor stays
    // where it was.
    t.keys({"S-F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Not found.  "); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 3));
}

TEST(CompareInTerminal, DifferingBytesStandOutAndF9AndShiftF9GoToThemPastTheShorterEnd) {
    TempDir dir;
    // The other file ends 0x80 bytes earlier; within the length they share, the two differ at 0x20
    // and 0x1F0 alone.
    std::vector<unsigned char> bytes(0x300, '.'), others(0x280, '.');
    others[0x20] = '#';
    others[0x1F0] = '#';
    std::string other = dir.file("other.bin", others);
    TmuxSession t(80, 24,
                  std::string(QUILLMOR_BIN) + " " + dir.file("mine.bin", bytes) + " --compare " +
                      other + "; sleep 60");
    ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
    // Byte 0x20 (row 4) in white on red in both panes; its neighbours as ever.
    std::vector<std::string> coloured = t.screen(true);
    // 41 is the terminal code for a red background. Row 5 holds 0x30 to 0x3F, where the files
    // agree, so it must carry none.
    EXPECT_NE(coloured[4].find("41m"), std::string::npos) << coloured[4];
    EXPECT_EQ(coloured[5].find("41m"), std::string::npos) << coloured[5];
    t.keys({"F9"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Bytes differ."); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 4)); // 0x20
    t.keys({"F9"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 17)); // 0x1F0
    // The next difference after 0x1F0 is 0x280, the first byte the other file lacks, in row 2 + 8
    // = 10.
    t.keys({"F9"});
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 22, "Past the end of the other file: it is shorter.");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 10)); // 0x280
    t.keys({"S-F9"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(13, 17));
    // Forward from 0x1F0 once more, so the sector at 0x200 must come back.
    t.keys({"M-9"}); // Alt-9 is F9
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000200"); })) << t.dump();
}

TEST(CompareInTerminal, AnOtherFileThatCannotBeOpenedIsRefusedBeforeTheScreen) {
    TempDir dir;
    std::string mine = dir.file("mine.bin", std::vector<unsigned char>(16, 'x'));
    // Without a terminal the editor exits with 1 as well, so the status alone proves little; the
    // file's name in the output, with errors folded in by 2>&1, tells which refusal it was.
    RunResult r = run_command(std::string(QUILLMOR_BIN) + " " + mine + " --compare " + dir.path +
                              "/missing.bin </dev/null 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("missing.bin"), std::string::npos) << r.out;
}
