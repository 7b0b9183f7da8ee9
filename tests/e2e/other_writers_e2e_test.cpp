// Another writer beside the editor: a patch run from F6 and a second editor change the
// sector on the screen. A save writes only the bytes typed over, keeps the other
// writer's and says so.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

static const std::string quillmor = QUILLMOR_BIN;

namespace {

const std::string changed_on_disk = "File changed on disk since the Sector was read";

class OtherWriters : public ::testing::Test {
  protected:
    TempDir dir;
    std::vector<unsigned char> expected = counting_bytes(0x300);
    std::string file = dir.file("shared.bin", expected);

    std::string editor() const { return quillmor + " " + shell_quote(file) + "; sleep 60"; }

    // Types byte 0 over with 41 and waits until it shows.
    static void type_41(TmuxSession& t) {
        ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
        t.text("41");
        ASSERT_TRUE(t.wait_for_text("000000  ║ 41 01")) << t.dump();
    }

    // PgDn and Enter save the window; the message of another writer's change stays until
    // a key is pressed, and then stays on row 22.
    static void save_and_see_the_change_told(TmuxSession& t) {
        t.keys({"PageDown"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Save patched Sector"); }))
            << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, changed_on_disk); }))
            << t.dump();
        t.keys({"Left"});
        ASSERT_TRUE(t.wait_for([](auto& s) {
            return row_starts(s, 2, "▒  000100") && row_starts(s, 22, changed_on_disk);
        })) << t.dump();
    }

    static void quit(TmuxSession& t) {
        t.keys({"Escape"});
        ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return !row_has(s, 0, "OFFSET"); })) << t.dump();
    }
};

} // namespace

TEST_F(OtherWriters, APatchRunFromTheShellIsKeptBesideTheTypedByte) {
    TmuxSession t(80, 25, editor(), {"COMSPEC=/bin/sh"});
    type_41(t);
    if (HasFatalFailure()) return;
    t.keys({"F6"});
    ASSERT_TRUE(t.wait_for_text("to return to Quillmor")) << t.dump();
    t.text("printf '00000080: 58\\n' | " + quillmor + " r " + shell_quote(file) + "; exit");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("OFFSET")) << t.dump();
    save_and_see_the_change_told(t);
    if (HasFatalFailure()) return;
    t.keys({"PageUp"}); // the window shows the file again: the patch's byte, no mark
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 2, "▒  000000  ║ 41 01") && row_starts(s, 10, "▒  000080  ║ 58 81");
    })) << t.dump();
    quit(t);
    expected[0] = 0x41;
    expected[0x80] = 0x58;
    EXPECT_EQ(read_file(file), expected);
}

TEST_F(OtherWriters, TwoEditorsOfOneFileKeepEachOthersSavedBytes) {
    TmuxSession first(80, 25, editor());
    TmuxSession second(80, 25, editor());
    type_41(first);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(second.wait_for_text("000300")) << second.dump();
    second.repeat(8, "Down"); // byte 80h
    second.text("58");
    second.keys({"PageDown"});
    ASSERT_TRUE(second.wait_for_text("Save patched Sector")) << second.dump();
    second.keys({"Enter"});
    ASSERT_TRUE(second.wait_for_text("000100  ║")) << second.dump();
    save_and_see_the_change_told(first);
    if (HasFatalFailure()) return;
    quit(first);
    quit(second);
    expected[0] = 0x41;
    expected[0x80] = 0x58;
    EXPECT_EQ(read_file(file), expected);
}
