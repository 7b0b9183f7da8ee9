// The field view on a real screen: a disk made by sfdisk opened with the mbr template
// chosen by itself, the field under the cursor named on row 23 and its bytes on cyan,
// its value as bytes are typed; a template of the user's from --template, by Alt-T.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <gtest/gtest.h>

TEST(FieldsInTerminal, TheFieldUnderTheCursorOfADiskMadeBySfdisk) {
    TempDir dir;
    const std::string img = dir / "disk.img";
    const RunResult made = run_command(
        "truncate -s 16M " + shell_quote(img) +
        " && printf 'start=2048, size=8192, type=83\\n' | sfdisk -q " + shell_quote(img));
    ASSERT_EQ(made.status, 0) << made.err;
    EditorSession t(80, 24, img, "000000");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"F1"});
    t.text("@1C6");
    t.keys({"Enter"});
    t.repeat(9, "F4");
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@0001C6h mbr.partitions[0].lba_start u4le = 2048 (800h)");
    })) << t.dump();
    std::vector<std::string> shown = t.screen(true);
    EXPECT_NE(shown[14].find("46m"), std::string::npos) << shown[14]; // cyan behind the field
    t.text("FF");
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@0001C7h mbr.partitions[0].lba_start u4le = 2303 (8FFh)");
    })) << t.dump();
}

TEST(FieldsInTerminal, ATemplateFromTheCommandLineAppliedByAltT) {
    TempDir dir;
    const std::string file = dir.file("data.bin", counting_bytes(0x300));
    const std::string ksy = dir.file("words.ksy", "meta:\n  id: words\n  endian: be\nseq:\n"
                                                  "  - id: w\n    type: u2\n    repeat: eos\n");
    TmuxSession t(80, 24,
                  std::string(QUILLMOR_BIN) + " " + shell_quote(file) + " --template " +
                      shell_quote(ksy) + "; sleep 60");
    ASSERT_TRUE(t.wait_for_text("000300")) << t.dump();
    t.repeat(9, "F4");
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000000h no template applies (Alt-T applies one)");
    })) << t.dump();
    t.keys({"M-t"});
    ASSERT_TRUE(t.wait_for_text("Template (mbr gpt fat elf png zip mz words, none):")) << t.dump();
    t.text("words");
    t.keys({"Enter", "M-n", "M-n"});
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 23, "@000004h words.w[2] u2be = 1029 (405h)");
    })) << t.dump();
}
