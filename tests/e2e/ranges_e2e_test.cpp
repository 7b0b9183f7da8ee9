// The range commands on a real screen: F10 and the Alt keys as a terminal sends them (Esc
// and the letter), the range shown in both panes and named on row 23, the fill's question,
// its undo, and the copy, the paste and the write-out.

#include "test_files.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

// GoogleTest builds this fixture anew for each test, so what one test writes to its file is not
// there for the next.
class RangesInTerminal : public ::testing::Test {
  protected:
    TempDir dir;
    std::vector<uint8_t> bytes = counting_bytes(0x300);
    // Members are initialised in the order they are declared: the file needs both the directory
    // and the bytes, so it must stay below them.
    std::string file = dir.file("data.bin", bytes);
};

TEST_F(RangesInTerminal, AFillOfTheMarkedRangeAndItsUndo) {
    EditorSession t(80, 24, file, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    // The cursor steps by hex digit, so two Rights make one byte: from 0 to 1, where F10 sets the
    // mark. Down adds 10h and two more Rights add 1, which ends the range at 12h. Both ends count:
    // 12h - 1 + 1 = 12h bytes.
    t.keys({"Right", "Right", "F10", "Down", "Right", "Right"}); // bytes 1 to 0x12
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "Range 000001h-000012h, 12h Bytes   F10 or Esc drops the mark");
    })) << t.dump();
    std::vector<std::string> shown = t.screen(true);
    EXPECT_NE(shown[2].find("42m"), std::string::npos) << shown[2]; // green behind them
    t.keys({"M-f"});
    ASSERT_TRUE(t.wait_for_text("to fill with; separate them by commas:")) << t.dump();
    t.text("EE,FF");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Fill 12h Bytes at 000001h-000012h (CR=Yes/ESC=No) ?")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Filled 12h Bytes at 000001h-000012h.")) << t.dump();
    std::vector<uint8_t> filled = bytes;
    // The list repeats from the start of the range, not from the start of the file: byte 1 gets
    // EE, byte 2 gets FF, and so on to byte 12h, which gets the FF of the ninth pair.
    for (int i = 1; i <= 0x12; ++i) filled[i] = i % 2 ? 0xEE : 0xFF;
    EXPECT_EQ(read_file(file), filled);
    EXPECT_TRUE(t.wait_for_text(" 00 EE FF EE FF ")) << t.dump(); // the sector read again
    t.keys({"F7"});
    ASSERT_TRUE(t.wait_for_text("Undo Fill of 12h Bytes at 000001h-000012h (CR=Yes/ESC=No) ?"))
        << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Undone: Fill of 12h Bytes at 000001h-000012h.")) << t.dump();
    EXPECT_EQ(read_file(file), bytes);
}

TEST_F(RangesInTerminal, ACopyPastedFurtherOnAndWrittenOut) {
    EditorSession t(80, 24, file, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    // With the mark on byte 0, Down alone reaches 10h, and the byte under the cursor belongs to
    // the range: 11h bytes, not 10h.
    t.keys({"F10", "Down"}); // bytes 0 to 0x10
    ASSERT_TRUE(t.wait_for_text("Range 000000h-000010h, 11h Bytes")) << t.dump();
    t.keys({"M-c"});
    ASSERT_TRUE(t.wait_for_text("Copied 11h Bytes at 000000h-000010h.")) << t.dump();
    // PageDown keeps the cursor's place in the window: 10h becomes 110h. The paste starts there
    // and covers 11h bytes, up to 120h.
    t.keys({"PageDown", "M-v"});
    ASSERT_TRUE(t.wait_for_text("Paste 11h Bytes at 000110h-000120h (CR=Yes/ESC=No) ?"))
        << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Pasted 11h Bytes at 000110h-000120h.")) << t.dump();
    std::vector<uint8_t> pasted = bytes;
    std::copy(bytes.begin(), bytes.begin() + 0x11, pasted.begin() + 0x110);
    EXPECT_EQ(read_file(file), pasted);
    // The cursor still stands at 110h after the paste, so the mark starts there. These two bytes
    // are the pasted copies of bytes 0 and 1, hence the 00 01 expected in the file written out.
    t.keys({"F10", "Right", "Right", "M-w"}); // bytes 0x110 and 0x111
    ASSERT_TRUE(t.wait_for_text("Enter Filename to write the Range to:")) << t.dump();
    t.text(dir / "out.bin");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Written 2h Bytes of 000110h-000111h to '")) << t.dump();
    EXPECT_EQ(read_file(dir / "out.bin"), std::vector<uint8_t>({0x00, 0x01}));
}

TEST_F(RangesInTerminal, AnOperationOverTheRangeAsAltXTypedAndItsUndo) {
    EditorSession t(80, 24, file, "000300");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"Right", "Right", "F10", "Down", "Right", "Right"}); // bytes 1 to 0x12
    ASSERT_TRUE(t.wait_for_text("Range 000001h-000012h, 12h Bytes")) << t.dump();
    t.keys({"M-x"});
    ASSERT_TRUE(t.wait_for_text("Operation: xor/and/or/add/sub LIST")) << t.dump();
    t.text("xor 0F");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Xor 12h Bytes at 000001h-000012h with 0F (CR=Yes/ESC=No) ?"))
        << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Done: Xor 12h Bytes at 000001h-000012h.")) << t.dump();
    std::vector<uint8_t> changed = bytes;
    // Byte 1 becomes 01 ^ 0F = 0E and byte 2 becomes 0D; byte 0 lies before the mark and keeps its
    // 00, as the row awaited below shows.
    for (int i = 1; i <= 0x12; ++i) changed[i] ^= 0x0F;
    EXPECT_EQ(read_file(file), changed);
    EXPECT_TRUE(t.wait_for_text(" 00 0E 0D 0C 0B ")) << t.dump(); // the sector read again
    t.keys({"F7"});
    ASSERT_TRUE(t.wait_for_text("Undo Xor of 12h Bytes at 000001h-000012h (CR=Yes/ESC=No) ?"))
        << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Undone: Xor of 12h Bytes at 000001h-000012h.")) << t.dump();
    EXPECT_EQ(read_file(file), bytes);
}
