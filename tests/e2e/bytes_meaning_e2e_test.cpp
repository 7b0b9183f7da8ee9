// What the bytes mean, on a real screen with the keys as a terminal sends them (Esc and the
// letter): the instruction view and Alt-D, Alt-G following an offset, and Alt-H's checksums
// handed to the clipboard of tmux, which takes them with set-clipboard on.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>
#include <sstream>

class MeaningInTerminal : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(MeaningInTerminal, TheInstructionViewAltDAndAltGFollowTheKeys) {
    std::vector<uint8_t> bytes = {0xBA, 0x09, 0x01, 0xB4, 0x09, 0xCD, 0x21};
    bytes.resize(0x200, 0x90);
    bytes[0x120] = 0x80; // a u32 LE at 120h: 180h
    bytes[0x121] = 0x01;
    bytes[0x122] = bytes[0x123] = 0;
    std::string file = dir.file("prog.com", bytes);
    EditorSession t(80, 24, file, "000200");
    ASSERT_TRUE(t.started) << t.dump();
    t.repeat(10, "F4"); // past the number views and the field view
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000000h BA 09 01  mov dx, 0x109  x86-16");
    })) << t.dump();
    t.keys({"M-d"});
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000000h BA 09 01 B4 09  mov edx, 0x9b40109  x86-32");
    })) << t.dump();
    t.keys({"M-d", "M-d", "F4"}); // back to x86-16, then off
    ASSERT_TRUE(t.wait_for([](auto& s) { return s.size() == 24 && s[23] == std::string(80, ' '); }))
        << t.dump();
    t.keys({"F1"});
    t.text("@120");
    t.keys({"Enter", "M-g"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 2, "000100"); })) << t.dump();
    EXPECT_EQ(t.cursor(),
              std::make_pair(13, 10)); // byte 180h: the pane's ninth row, its first byte
}

// Capstone and libcrypto are opened when first needed; one that cannot be is told on the
// message rows, and the editor goes on.
TEST_F(MeaningInTerminal, ALibraryThatCannotBeLoadedIsToldWhereItIsNeeded) {
    std::string file = dir.file("prog.com", std::vector<uint8_t>{0xBA, 0x09, 0x01, 0xCD, 0x20});
    const std::string capstone = CAPSTONE_SONAME, crypto = CRYPTO_SONAME;
    {
        EditorSession t(80, 24, file, "000005", {"QUILLMOR_TEST_UNLOADABLE=" + capstone},
                        status_and_modes_after);
        ASSERT_TRUE(t.started) << t.dump();
        t.repeat(10, "F4"); // past the number views and the field view
        ASSERT_TRUE(t.wait_for_text("Cannot load " + capstone + ": ")) << t.dump();
        EXPECT_GT(editor_pid(t), 0) << t.dump(); // the editor goes on
    }
    EditorSession t(80, 24, file, "000005", {"QUILLMOR_TEST_UNLOADABLE=" + crypto},
                    status_and_modes_after);
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"M-h"});
    ASSERT_TRUE(t.wait_for_text("Cannot load " + crypto + ": ")) << t.dump();
    EXPECT_GT(editor_pid(t), 0) << t.dump(); // the editor goes on
}

class ClipboardOfTmux : public MeaningInTerminal,
                        public testing::WithParamInterface<const char*> {};

// Under tmux's own description, which names the sequence, and under screen's, which tmux sets
// by default and which names none: tmux takes the digests either way.
TEST_P(ClipboardOfTmux, AltHHandsTheDigestsToIt) {
    std::string file = dir.file("data.bin", pattern_bytes(0x1234, 7));
    TmuxSession t(80, 24,
                  std::string("export TERM=") + GetParam() + "; " + QUILLMOR_BIN + " " +
                      shell_quote(file) + "; sleep 60");
    ASSERT_TRUE(t.wait_for_text("001234")) << t.dump();
    t.command("set -s set-clipboard on");
    t.keys({"M-h"});
    ASSERT_TRUE(t.wait_for_text("(Alt-H: sha256)")) << t.dump();
    std::string sums;
    for (const char* tool : {"md5sum", "sha1sum", "sha256sum"})
        sums += command_output(std::string(tool) + " " + shell_quote(file));
    std::string buffer = t.command("show-buffer");
    for (const char* tool : {"md5 ", "sha1 ", "sha256 "})
        EXPECT_NE(buffer.find(tool), std::string::npos) << buffer;
    std::istringstream lines(sums);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_NE(buffer.find(line.substr(0, line.find(' '))), std::string::npos) << buffer;
    EXPECT_EQ(buffer.rfind("crc32 ", 0), 0u) << buffer;
}

INSTANTIATE_TEST_SUITE_P(Terms, ClipboardOfTmux, testing::Values("tmux-256color", "screen"));
