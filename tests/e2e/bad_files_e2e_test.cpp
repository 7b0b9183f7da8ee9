// Files and names that a hex editor meets in the wild: odd names, very long paths,
// block devices, files past 4 GiB, files that shrink or vanish while open.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

static const std::string quillmor = QUILLMOR_BIN;

TEST(OddNames, OpenAndShowTheirNameInTheStatusRow) {
    struct Case {
        // The field has twelve places: the name in upper case, cut or filled up with blanks. The
        // two invalid bytes give a ? each, while the two bytes of ø together give one. That
        // literal is split because a d right after \xb8 would be read as part of the escape.
        std::string name, shown; // the file's name, and the status row's field
    } cases[] = {
        {"my file.bin", "MY FILE.BIN "},
        {"it's \"quoted\".bin", "IT'S \"QUOTED"},
        {"bad\xff\xfe.bin", "BAD??.BIN   "},
        {"sm\xc3\xb8rrebr\xc3\xb8"
         "d",
         "SM?RREBR?D  "}, // CP437 has no ø
        {"-dash", "-DASH       "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = dir.file(c.name, counting_bytes(300));
        TmuxSession t(80, 25, quillmor + " " + shell_quote(file));
        EXPECT_TRUE(t.wait_for([&](auto& s) {
            return row_starts(s, 20, "▒  00012C") && row_has(s, 20, c.shown);
        })) << c.name
            << "\n"
            << t.dump();
    }
}

TEST(OddNames, APathOfFourThousandCharactersOpens) {
    TempDir dir;
    std::string path = dir.path;
    while (path.size() < 3800) { // folders down to 3,800 characters, each name at most 190
        // The 1 is for the slash: at 3,700 characters the last folder gets a name of 99, and the
        // path ends at exactly 3,800.
        size_t name = std::min<size_t>(190, 3800 - path.size() - 1);
        path.push_back('/');
        path.append(name, 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path.size();
    }
    std::string file = path;
    file.push_back('/');
    // The name takes 4000 - 3800 - 1 = 199 characters, under Linux's usual limit of 255 for one
    // name, as the whole path is under 4,096.
    file.append(4000 - path.size() - 1, 'f');
    ASSERT_EQ(file.size(), 4000u);
    { std::ofstream(file, std::ios::binary) << "deep"; }
    TmuxSession t(80, 25, quillmor + " " + shell_quote(file));
    EXPECT_TRUE(t.wait_for([](auto& s) {
        // The 00 after the four bytes of "deep" is fill past the end of the file.
        return row_starts(s, 2, "▒  000000  ║ 64 65 65 70 00") && row_has(s, 20, "FFFFFFFFFFFF");
    })) << t.dump();
}

// A loop device over a file: a real block device, whose length comes from the device.
class LoopDevice : public ::testing::Test {
  protected:
    TempDir dir;
    std::string backing, device;
    void SetUp() override {
        backing = dir.file("disk.img", counting_bytes(0x20000));
        RunResult r = run_command("losetup --find --show " + shell_quote(backing));
        if (r.status != 0) GTEST_SKIP() << "no loop device here: " << r.err;
        device = r.out.substr(0, r.out.find('\n'));
    }
    // Runs after a skipped SetUp too, when device is still empty and there is nothing to detach.
    // It also comes before dir is destroyed, so the device lets go of its backing file first.
    void TearDown() override {
        if (!device.empty()) run_command("losetup -d " + device);
    }
};

TEST_F(LoopDevice, IsEditedLikeAFile) {
    TmuxSession t(80, 25, quillmor + " " + device + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 20, "▒  020000"); })) << t.dump();
    // The sector number is hexadecimal: 1ff times 256 bytes is 0x1FF00, the last sector of the
    // device.
    t.keys({"F1"});
    t.text("1ff");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  01FF00"); })) << t.dump();
    t.text("beef");
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Save patched Sector")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
    std::vector<unsigned char> expected = counting_bytes(0x20000);
    expected[0x1FF00] = 0xBE, expected[0x1FF01] = 0xEF;
    // What was written may still sit in the device's own cache; sync pushes it down to the backing
    // file, which is read next.
    run_command("sync");
    EXPECT_EQ(read_file(backing), expected);
}

TEST(BigFiles, PagingGoingToASectorAndSearchReachPastTwoAndFourGiB) {
    TempDir dir;
    std::string file = dir.path + "/sparse.bin";
    {
        int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // One mark lies just past 2 GiB, beyond a signed 32-bit offset, the other just past 4 GiB,
        // beyond an unsigned one.
        ASSERT_EQ(pwrite(fd, "MARK2", 5, 0x80000010ll), 5);
        ASSERT_EQ(pwrite(fd, "MARK4", 5, 0x100000020ll), 5);
        ASSERT_EQ(ftruncate(fd, 0x140000000ll), 0); // 5 GiB, almost all of it holes
        close(fd);
    }
    EditorSession t(80, 25, file, " 140000000║ F5-Load");
    ASSERT_TRUE(t.started) << t.dump();
    t.keys({"F1"});
    t.text("800000");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 3, "▒80000010  ║ 4D 41 52 4B 32"); }))
        << t.dump();
    // The steps cancel out, but the second PageUp crosses 2 GiB down to 0x7FFFFF00 and the last
    // PageDown crosses it again.
    t.keys({"PageDown", "PageUp", "PageUp", "PageDown"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 3, "▒80000010  ║ 4D 41 52 4B 32"); }))
        << t.dump();
    // Back to sector 0, so that the search has to come upon the mark at 2 GiB by itself.
    t.keys({"F1"});
    t.text("0");
    t.keys({"Enter", "Tab", "F2"});
    t.text("MARK");
    t.keys({"Enter"}); // through 2 GiB of holes
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 22, "Found.") && row_starts(s, 3, "▒80000010  ║ 4D 41 52 4B 32");
    })) << t.dump();
    // F3 goes on from the first mark across 4 GiB. 0x100000020 is in sector 0x100000000, row 2 + 2
    // = 4, and its nine digits fill the offset field up to the ║.
    t.keys({"F3"});
    ASSERT_TRUE(t.wait_for([&](auto& s) {
        return row_starts(s, 22, "Found.") && row_starts(s, 4, "▒ 100000020║ 4D 41 52 4B 34");
    })) << t.dump();
    EXPECT_EQ(t.cursor(), std::make_pair(63, 4));
}

TEST(ChangingFiles, AFileThatShrankOrVanishedIsNeverWrittenAndSaysSo) {
    struct Case {
        const char* what;
        std::string command; // run on the file while the editor has it open
    } cases[] = {
        {"truncated", "truncate -s 256"},
        {"removed", "rm -f"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string file = dir.file("moving.bin", counting_bytes(0x300));
        EditorSession t(80, 25, file, "000300");
        ASSERT_TRUE(t.started) << t.dump();
        // Moves to the sector at 0x100, which truncating to 256 bytes cuts off entirely.
        t.keys({"PageDown"});
        ASSERT_TRUE(t.wait_for_text("000100  ║")) << t.dump();
        run_command(c.command + " " + shell_quote(file));
        t.text("77");
        t.keys({"PageDown"});
        ASSERT_TRUE(t.wait_for_text("Save patched Sector")) << c.what << "\n" << t.dump();
        t.keys({"Enter"});
        EXPECT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Error writing to File."); }))
            << c.what << "\n"
            << t.dump();
        // A write at 0x100 would have made the file longer again, so its first 256 bytes must be
        // all there is. A removed file has no name left to read it by.
        if (std::string(c.what) == "truncated") {
            EXPECT_EQ(read_file(file), counting_bytes(256));
        }
    }
}
