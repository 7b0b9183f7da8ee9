// Start-up, the key loop and its dispatch, the quit question and the way out.

#include "editor_harness.h"
#include "editor_state.h"
#include "main_loop.h"
#include "pane_geometry.h"
#include "text_screen.h"

#include <gtest/gtest.h>

class MainLoop : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        make_file(pattern_bytes(0x280), "loop.bin");
    }
};

TEST_F(MainLoop, StartUpPutsABlockCursorOnTheFirstHexDigit) {
    // What the user had on the screen before: kept for the way out.
    fill_rows(0, 24, 7);
    set_cursor(0, 0);
    con_puts("user$ quillmor loop.bin");
    open_in_editor(path);
    EXPECT_EQ(ed.screen.hw_col, place_col({'h', 0, 0})); // the high digit of the first byte
    EXPECT_EQ(ed.screen.hw_row, place_row(0));
    EXPECT_TRUE(cursor_is_block());
    EXPECT_EQ(ed.cursor.pane, 'h');
    EXPECT_EQ(ed.file.access_mark, ' ');
    EXPECT_EQ(ed.file.size, 0x280u);
    EXPECT_EQ(ed.window.len, 256);
    EXPECT_EQ(ed.text.attr, 0x1F);
    EXPECT_EQ(row_text(5), std::string(80, ' ')); // cleared in the editor's colours
    EXPECT_EQ(attr_at(5, 5), 0x1F);
    EXPECT_EQ(attr_at(5, 23), 0x07);
}

TEST_F(MainLoop, EscAsksAndEnterQuitsWhileOtherKeysAreIgnored) {
    open_in_editor(path);
    set_cursor(35, 8);
    EXPECT_TRUE(run_keys({K_ESC, K_F1, 'y', K_DOWN, K_ENTER}));
    const ShownScreen& asking = shown_screens()[1];
    EXPECT_EQ(asking.row_text(22), std::string(quit_question) + std::string(80 - 38, ' '));
    EXPECT_EQ(asking.col, 38);
    EXPECT_FALSE(asking.block);
    EXPECT_EQ(shown_screens().size(), 5u); // the question stayed through the three ignored keys
}

TEST_F(MainLoop, EscAtTheQuestionGoesBackToTheEditingCell) {
    open_in_editor(path);
    set_cursor(35, 8);
    EXPECT_FALSE(run_keys({K_ESC, K_ESC}));
    EXPECT_EQ(ed.loop.quit, 0);
    EXPECT_EQ(last_shown().col, 35);
    EXPECT_EQ(last_shown().row, 8);
    EXPECT_TRUE(last_shown().block);
    EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
}

TEST_F(MainLoop, KeysWithoutAMeaningChangeNothing) {
    open_in_editor(path);
    run_keys({});
    const ShownScreen before = last_shown();
    run_keys(
        {ext_key(0x86), K_INS, K_DEL, ext_key(0x85)}); // F7 undoes, F8 compares, Home and End move
    EXPECT_EQ(last_shown().cells, before.cells);
    EXPECT_EQ(last_shown().col, before.col);
    EXPECT_EQ(last_shown().row, before.row);
    EXPECT_EQ(ed.window.offset, 0u);
    EXPECT_EQ(ed.window.dirty, 0);
}

TEST_F(MainLoop, QuittingOffersTheChangedSectorThenGivesTheUsersScreenBack) {
    fill_rows(0, 24, 7);
    set_cursor(0, 0);
    con_puts("user$ quillmor loop.bin\n");
    std::vector<uint8_t> users_screen(ed.screen.video_mem, ed.screen.video_mem + video_bytes);
    open_in_editor(path);
    run_keys({K_PGDN});
    type_over(0x10, 0xEE);
    press({K_ESC, K_ENTER, K_ENTER});
    main_loop();
    // The save question comes after the quit question, on the editor screen.
    EXPECT_EQ(keys_left(), 1u);
    end_editing();
    EXPECT_EQ(last_shown().row_text(22).substr(0, 38), "Save patched Sector (CR=Yes/ESC=No) ? ");
    EXPECT_EQ(last_shown().cells_text(2, 0, 12), "▒  000100  ║");
    std::vector<uint8_t> expected = original;
    expected[0x110] = 0xEE;
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(std::vector<uint8_t>(ed.screen.video_mem, ed.screen.video_mem + video_bytes),
              users_screen);
    EXPECT_EQ(ed.screen.hw_col, 0);
    EXPECT_EQ(ed.screen.hw_row, 1);
    EXPECT_FALSE(cursor_is_block()); // the underline
    EXPECT_EQ(ed.file.fd, -1);
}

TEST_F(MainLoop, AnEmptyFileCanBeOpenedPagedAndLeft) {
    std::string empty = dir.file("empty.bin", std::vector<uint8_t>{});
    open_in_editor(empty);
    EXPECT_FALSE(run_keys({K_PGDN, K_PGUP, K_DOWN, K_RIGHT, K_TAB, 'x'}));
    EXPECT_EQ(ed.window.offset, 0u);
    EXPECT_EQ(ed.window.len, 0);
    EXPECT_EQ(last_shown().cells_text(20, 0, 9), "▒  000000");
    for (int row = 0; row < 22; ++row) EXPECT_EQ(last_shown().cells_text(row, 0, 1), "▒") << row;
    EXPECT_TRUE(run_keys({K_ESC, K_ENTER}));
    press({K_ENTER}); // the x typed over filler is offered, and nothing is written
    end_editing();
    EXPECT_TRUE(read_file(empty).empty());
}
