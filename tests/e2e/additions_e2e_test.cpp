// The searches both ways and without case, on a real screen, with the keys a terminal
// sends for Shift-F3 (its F15).

#include "test_files.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

TEST(SearchWaysInTerminal, ShiftF3GoesBackAndATildeFindsEitherCase) {
    TempDir dir;
    std::vector<unsigned char> bytes(0x300, '.');
    const std::string words[] = {"QUILL", "quill", "QuIlL"};
    const size_t places[] = {0x10, 0x150, 0x2F0};
    for (int i = 0; i < 3; ++i) std::copy(words[i].begin(), words[i].end(), bytes.begin() + places[i]);
    EditorSession t(80, 24, dir.file("words.bin", bytes), "000300");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"Tab", "F2"});
    ASSERT_TRUE(t.wait_for_text("Enter ASCII String to find:")) << t.dump();
    t.text("~quill");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Found.      "); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 3)); // 0x10
    t.keys({"F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 7)); // 0x150
    t.keys({"F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000200"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 17)); // 0x2F0
    t.keys({"S-F3"}); // back into the sector before
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 7));
    t.keys({"S-F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, " 000000"); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 3));
    t.keys({"S-F3"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Not found.  "); })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 3));
}
