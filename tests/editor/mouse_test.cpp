// The mouse's commands, as the backend delivers them: a click with its cell, the wheel.

#include "editor_harness.h"
#include "editor_state.h"
#include "sector_window.h"
#include "text_screen.h"

#include <gtest/gtest.h>

constexpr uint16_t K_CLICK = extended_key(scan_click);
constexpr uint16_t K_WHEEL_UP = extended_key(scan_wheel_up);
constexpr uint16_t K_WHEEL_DOWN = extended_key(scan_wheel_down);

class MouseCommands : public EditorTest {
  protected:
    // A click on (col, row), from the cursor on the first byte's high digit.
    void click_at(int col, int row) {
        ed.keys.click_col = static_cast<uint8_t>(col);
        ed.keys.click_row = static_cast<uint8_t>(row);
        run_keys({K_CLICK});
    }
};

TEST_F(MouseCommands, AClickOnAByteGoesThereInItsPaneAndAnyOtherCellDoesNothing) {
    struct Case {
        int col, row;         // the cell clicked
        int new_col, new_row; // where the cursor stands after it
        char pane;            // and in which pane
    } cases[] = {
        {13, 2, 13, 2, 'h'},    {14, 2, 14, 2, 'h'},   {59, 17, 59, 17, 'h'}, {28, 9, 28, 9, 'h'},
        {63, 2, 63, 2, 'a'},    {78, 17, 78, 17, 'a'}, {70, 5, 70, 5, 'a'},   {15, 2, 13, 2, 'h'},
        {12, 2, 13, 2, 'h'},    {60, 9, 13, 2, 'h'},   {62, 9, 13, 2, 'h'},   {79, 9, 13, 2, 'h'},
        {20, 1, 13, 2, 'h'},    {20, 18, 13, 2, 'h'},  {20, 22, 13, 2, 'h'},  {3, 5, 13, 2, 'h'},
        {200, 200, 13, 2, 'h'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "click on (" << c.col << ", " << c.row << ")");
        reset_harness();
        open_file(pattern_bytes(0x300));
        click_at(c.col, c.row);
        EXPECT_EQ(ed.screen.hw_col, c.new_col);
        EXPECT_EQ(ed.screen.hw_row, c.new_row);
        EXPECT_EQ(ed.cursor.pane, c.pane);
        EXPECT_EQ(ed.window.offset, 0u);
        EXPECT_TRUE(cursor_is_block());
    }
}

TEST_F(MouseCommands, AClickOnAChangedWindowKeepsItAndAsksNothing) {
    open_file(pattern_bytes(0x300));
    run_keys({'7'});
    click_at(70, 5);
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_TRUE(ed.window.dirty);
    run_keys({'Z'}); // typed in the character pane, on the byte clicked
    EXPECT_EQ(ed.window.bytes[3 * 16 + 7], 'Z');
    EXPECT_EQ(ed.window.bytes[0] >> 4, 7);
}

TEST_F(MouseCommands, TheWheelPagesAsPgUpAndPgDnWithTheSaveQuestion) {
    open_file(pattern_bytes(0x300));
    run_keys({K_WHEEL_UP});
    EXPECT_EQ(ed.window.offset, 0u); // the first sector: nothing happens
    run_keys({K_WHEEL_DOWN, K_WHEEL_DOWN, K_WHEEL_DOWN});
    EXPECT_EQ(ed.window.offset, 0x200u); // and the last
    run_keys({'A', K_WHEEL_UP, K_ENTER});
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(read_file(path)[0x200] >> 4, 0xA);
}

TEST_F(MouseCommands, AClickOrTheWheelDuringAPromptIsNoPartOfTheReply) {
    open_file(pattern_bytes(0x300));
    ed.keys.click_col = 70;
    ed.keys.click_row = 5;
    run_keys({K_F1, '2', K_CLICK, K_WHEEL_DOWN, K_ENTER});
    EXPECT_EQ(ed.window.offset, 0x200u);
    EXPECT_EQ(ed.cursor.pane, 'h');
}
