// The real editor when files misbehave under it: a name that now means another file,
// and names that hold control characters.

#include "e2e_files.h"
#include "tmux_session.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

static const std::string quillmor = QUILLMOR_BIN;

TEST(FileErrors, AFailedSwitchWritesTheOldFileEvenWhenItsNameNowMeansAnother) {
    ScratchDir dir;
    std::string file = dir.file("t.bin", counting_bytes(0x300));
    std::string kept = dir.path + "/kept.bin";
    ASSERT_EQ(link(file.c_str(), kept.c_str()), 0);
    TmuxSession t(80, 25, "cd " + shell_quote(dir.path) + " && " + quillmor + " t.bin");
    ASSERT_TRUE(t.wait_for_text("000300  ║ F5-Load")) << t.dump();
    std::vector<unsigned char> newcomer(0x300, 0xEE);
    ASSERT_EQ(rename(dir.file("new.bin", newcomer).c_str(), file.c_str()), 0);
    t.keys({"F5"});
    t.text("missing.bin");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Error opening File 'missing.bin'")) << t.dump();
    t.text("42");
    t.keys({"PageDown"});
    ASSERT_TRUE(t.wait_for_text("Save patched Sector")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
    EXPECT_EQ(file_bytes(file), newcomer);
    std::vector<unsigned char> expected = counting_bytes(0x300);
    expected[0] = 0x42;
    EXPECT_EQ(file_bytes(kept), expected);
}
