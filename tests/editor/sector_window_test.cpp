// Paging through a file and the save question: what is written, where, and when.

#include "editor_harness.h"
#include "editor_state.h"
#include "sector_window.h"
#include "test_process.h"
#include "text_screen.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

class SectorWindow : public EditorTest {};

TEST_F(SectorWindow, PagingStopsAtBothEndsOfTheFile) {
    struct Case {
        size_t size;
        int pgdn;
        uint64_t offset;
        uint16_t len;
    } cases[] = {
        {1, 1, 0, 1},           {20, 3, 0, 20},       {256, 1, 0, 256}, {0x200, 1, 0x100, 256},
        {0x200, 5, 0x100, 256}, {0x201, 5, 0x200, 1}, {0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(c.size);
        open_in_editor(d.file("f.bin", bytes));
        for (int i = 0; i < c.pgdn; ++i) run_keys({K_PGDN});
        EXPECT_EQ(ed.window.offset, c.offset) << c.size;
        EXPECT_EQ(ed.window.len, c.len) << c.size;
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(ed.window.bytes[i], i < c.len ? bytes[c.offset + i] : 0)
                << c.size << " byte " << i;
        for (int i = 0; i < c.pgdn + 1; ++i) run_keys({K_PGUP});
        EXPECT_EQ(ed.window.offset, 0u);
    }
}

TEST_F(SectorWindow, PagingKeepsTheCursorOnItsCell) {
    open_file(pattern_bytes(0x300));
    set_cursor(44, 9);
    run_keys({K_PGDN, K_PGDN, K_PGUP});
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(ed.screen.hw_col, 44);
    EXPECT_EQ(ed.screen.hw_row, 9);
}

TEST_F(SectorWindow, EnterWritesTheChangedWindowWhereItWasLoadedFrom) {
    struct Case {
        uint16_t key;
        uint64_t next_offset;
    } cases[] = {{K_PGDN, 0x200}, {K_PGUP, 0}};
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x300));
        run_keys({K_PGDN});
        type_over(0, 0xAA);
        type_over(255, 0xBB);
        set_cursor(20, 6);
        run_keys({c.key, K_ENTER});
        std::vector<uint8_t> expected = original;
        expected[0x100] = 0xAA;
        expected[0x1FF] = 0xBB;
        EXPECT_EQ(read_file(path), expected);
        EXPECT_EQ(ed.window.offset, c.next_offset);
        EXPECT_EQ(ed.window.dirty, 0);
        EXPECT_EQ(times_asked(save_question), 1);
        EXPECT_EQ(last_shown().col, 20); // back on the editing cell
        EXPECT_EQ(last_shown().row, 6);
        EXPECT_TRUE(last_shown().block);
    }
}

TEST_F(SectorWindow, TheQuestionStandsInThePromptAreaWithAnUnderlineCursor) {
    open_file(pattern_bytes(0x300));
    type_over(3, 1);
    run_keys({K_PGDN});
    const ShownScreen& asking = last_shown();
    EXPECT_EQ(asking.row_text(22), std::string(save_question) + std::string(80 - 38, ' '));
    EXPECT_EQ(asking.col, 38);
    EXPECT_EQ(asking.row, 22);
    EXPECT_FALSE(asking.block);
    EXPECT_EQ(asking.cells_text(2, 0, 12), "▒  000000  ║"); // still the old window
}

TEST_F(SectorWindow, EscDropsTheChangeAndTheOldBytesComeBack) {
    open_file(pattern_bytes(0x300));
    run_keys({K_PGDN});
    type_over(7, 0x77);
    run_keys({K_PGDN, 'n', K_F1, K_ESC});
    EXPECT_EQ(read_file(path), original);
    EXPECT_EQ(ed.window.offset, 0x200u);
    run_keys({K_PGUP});
    EXPECT_EQ(ed.window.bytes[7], original[0x107]);
    EXPECT_EQ(times_asked(save_question), 1); // none on the way back
}

TEST_F(SectorWindow, RefusedMovesAskNothingAndTheChangeStaysPending) {
    open_file(pattern_bytes(0x180));
    type_over(1, 0x11);
    run_keys({K_PGUP}); // the first window has none before it
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.dirty, 1);
    run_keys({K_PGDN, K_ENTER});
    EXPECT_EQ(times_asked(save_question), 1);
    type_over(2, 0x22);
    run_keys({K_PGDN}); // the window at 0x100 is the last
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(ed.window.dirty, 1);
    std::vector<uint8_t> expected = original;
    expected[1] = 0x11;
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(SectorWindow, AShortLastWindowWritesOnlyItsRealBytes) {
    open_file(pattern_bytes(0x201));
    run_keys({K_PGDN, K_PGDN});
    ASSERT_EQ(ed.window.len, 1);
    type_over(0, 0x5A);
    type_over(1, 0xFF); // filler past the end of the file
    type_over(200, 0xFF);
    press({K_ENTER});
    save_sector_prompt(); // as at the end of the editor
    EXPECT_EQ(times_asked(save_question), 1);
    std::vector<uint8_t> expected = original;
    expected[0x200] = 0x5A;
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(read_file(path).size(), 0x201u);
}

TEST_F(SectorWindow, AReadOnlyFileIsNeverAskedAboutNorWritten) {
    open_read_only(pattern_bytes(0x300));
    type_over(0, 0);
    run_keys({K_PGDN, K_PGUP});
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.bytes[0], original[0]);
    EXPECT_EQ(read_file(path), original);
}

// A loop device set up read-only over a file, while it lasts; its path is empty where
// none can be set up here (not root, no loop devices).
struct ReadOnlyLoopDevice {
    std::string path;
    explicit ReadOnlyLoopDevice(const std::string& file) {
        RunResult r = run_command("losetup -r -f --show " + shell_quote(file));
        if (r.status == 0 && !r.out.empty()) path = r.out.substr(0, r.out.find('\n'));
    }
    ~ReadOnlyLoopDevice() {
        if (!path.empty()) run_command("losetup -d " + shell_quote(path));
    }
};

// A read-only block device opens for writing all the same and refuses each write: it is
// opened read-only, shows its mark, and its changes are never offered.
TEST_F(SectorWindow, AReadOnlyBlockDeviceOpensReadOnlyAndIsNeverAskedAbout) {
    make_file(pattern_bytes(0x2000));
    ReadOnlyLoopDevice device(path);
    if (device.path.empty()) GTEST_SKIP() << "no read-only loop device can be set up here";
    open_in_editor(device.path);
    EXPECT_EQ(ed.file.access_mark, '*');
    EXPECT_EQ(ed.file.size, 0x2000u);
    run_keys({'4', '1', K_PGDN});
    EXPECT_EQ(last_shown().cells_text(20, 64, 1), "*");
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(read_file(path), original);
}

TEST_F(SectorWindow, AFailedWriteIsShownUntilAKeyIsPressedAndStaysWhileEditingGoesOn) {
    open_file(pattern_bytes(0x300));
    run_keys({K_PGDN});
    type_over(0, 0x42);
    ASSERT_EQ(truncate(path.c_str(), 0x100), 0); // the file shrank behind the editor's back
    set_cursor(31, 4);
    // The key pressed to go on ('7') is not typed into the window.
    run_keys({K_PGDN, K_ENTER, '7'});
    const ShownScreen& failed = shown_screens()[shown_screens().size() - 2];
    EXPECT_EQ(failed.row_text(22).substr(0, 23), "Error writing to File. ");
    EXPECT_EQ(failed.row, 22); // waiting for the key, still on the old window
    EXPECT_EQ(failed.cells_text(2, 1, 10), "  000100  ");
    EXPECT_EQ(last_shown().row_text(22).substr(0, 22), "Error writing to File.");
    EXPECT_EQ(last_shown().col, 31);
    EXPECT_EQ(last_shown().row, 4);
    EXPECT_EQ(last_shown().cells_text(2, 1, 10), "  000200  ");
    EXPECT_EQ(ed.window.dirty, 0);
    EXPECT_EQ(read_file(path).size(), 0x100u); // never grown back
    EXPECT_EQ(ed.lost.count, 1u);
    EXPECT_EQ(ed.lost.offset, 0x100u);
    EXPECT_STREQ(ed.lost.path, path.c_str());
    run_keys({K_DOWN});
    EXPECT_EQ(last_shown().row_text(22).substr(0, 22), "Error writing to File.");
}

// Another process writes byte `written` of the window while the editor shows it, after
// byte 0 was typed over: the save writes byte 0 alone, keeps the other writer's byte,
// says so until a key is pressed, and the window then shows the file's bytes.
TEST_F(SectorWindow, ASaveKeepsAnotherWritersBytesAndSaysTheFileChanged) {
    struct Case {
        const char* name;
        int written; // the byte another process writes, -1 for none
    } cases[] = {{"none", -1}, {"byte 80h", 0x80}, {"the typed byte", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x300);
        std::string file = d.file("shared.bin", bytes);
        open_in_editor(file);
        run_keys({'4', '1'});
        std::vector<uint8_t> expected = bytes;
        if (c.written >= 0) {
            std::string write = "printf 'X' | dd of=" + file +
                                " bs=1 seek=" + std::to_string(c.written) +
                                " conv=notrunc status=none";
            ASSERT_EQ(run_command(write).status, 0);
            expected[c.written] = 'X';
        }
        expected[0] = 0x41; // the typed byte wins
        // 'k' goes on after the message, and is typed into nothing.
        run_keys({K_PGDN, K_ENTER, 'k'});
        EXPECT_EQ(read_file(file), expected);
        const std::string told = std::string(changed_on_disk_message);
        EXPECT_EQ(last_shown().row_text(22).substr(0, told.size()),
                  c.written >= 0 ? told : std::string(told.size(), ' ')); // it stays
        EXPECT_EQ(ed.window.dirty, 0);
        EXPECT_EQ(ed.window.offset, 0x100u);
        run_keys({K_PGUP}); // no question: the window shows the file as it is now
        EXPECT_EQ(times_asked(save_question), 1);
        EXPECT_EQ(std::vector<uint8_t>(ed.window.bytes, ed.window.bytes + 256),
                  std::vector<uint8_t>(expected.begin(), expected.begin() + 256));
    }
}

// A window saved at the end of the editor, or at a switch of files, reads the file again:
// a change of another writer shows, and nothing else of the window was written.
TEST_F(SectorWindow, TheWindowShownAfterASaveIsTheFilesWithAnotherWritersBytes) {
    open_file(pattern_bytes(0x100));
    run_keys({K_TAB, 'q'});
    std::vector<uint8_t> expected = original;
    expected[0] = 'q';
    expected[0x10] = 'X';
    ASSERT_EQ(
        run_command("printf 'X' | dd of=" + path + " bs=1 seek=16 conv=notrunc status=none").status,
        0);
    press({K_ENTER, K_ESC});
    save_sector_prompt();
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(ed.window.bytes[0], 'q');
    EXPECT_EQ(ed.window.bytes[0x10], 'X');
    EXPECT_EQ(ed.window.changed[0], 0);
}
