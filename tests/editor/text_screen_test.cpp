// The text screen layer: cells, write position, cursor, scrolling, console output.

#include "editor_harness.h"
#include "editor_state.h"
#include "text_screen.h"

#include <cstring>
#include <gtest/gtest.h>

// Draws text and checks the cells and the cursor that result. Two positions are kept apart:
// goto_cell sets where put_char, put_string and put_hex draw next, while set_cursor sets the
// hardware cursor, whose cell bios_put_char and con_puts use. Screen memory, cursor and current
// attribute live in the shared ed, so SetUp resets the harness before each test. Each test then
// sets its attribute and positions before it draws, and reads characters back with row_text and
// colours with attr_at.
class TextScreen : public ::testing::Test {
  protected:
    void SetUp() override { reset_harness(); }
};

// Holds characters only: a row equal to this may have any colours, which is why attributes are
// checked apart with attr_at.
static std::string blank_row() {
    return std::string(80, ' ');
}

TEST_F(TextScreen, PutCharOnTheLastCellScrollsTheWholeScreenUp) {
    ed.text.attr = 0x1F;
    clear_screen();
    goto_cell(0, 0);
    put_string("top");
    goto_cell(0, 24);
    put_string("bottom");
    goto_cell(79, 24);
    put_char('Z');
    EXPECT_EQ(row_text(23).substr(0, 6), "bottom");
    EXPECT_EQ(row_text(23)[79], 'Z');
    EXPECT_EQ(row_text(24), blank_row());
    EXPECT_EQ(attr_at(40, 24), 0x1F);
    EXPECT_EQ(row_text(0), blank_row()); // "top" went off the screen, row 1 came up
    // The scroll must leave the write position at the start of the new bottom row, so this goes to
    // column 0 of row 24.
    put_char('n');
    EXPECT_EQ(row_text(24)[0], 'n');
}

// A count below the value's length keeps its low digits, a larger one pads with zeros up to the
// eight digits of 32 bits, and zero or less draws nothing.
TEST_F(TextScreen, PutHexWritesExactlyTheLowestDigits) {
    struct Case {
        uint32_t value;
        int8_t digits;
        const char* shown;
    } cases[] = {
        {0x1234, 2, "34"},           {0x2A, 6, "00002A"}, {0xDEADBEEF, 12, "DEADBEEF"},
        {0xDEADBEEF, 8, "DEADBEEF"}, {0xABC, 0, ""},      {0xABC, -3, ""},
        {0xfedcba98, 3, "A98"},      {0, 1, "0"},
    };
    for (const Case& c : cases) {
        fill_rows(0, 0, 7);
        goto_cell(5, 0);
        put_hex(c.value, c.digits);
        std::string expected = blank_row();
        // As many blanks go as digits come, so the row stays 80 long and a stray digit on either
        // side of column 5 fails the comparison.
        expected.replace(5, strlen(c.shown), c.shown);
        EXPECT_EQ(row_text(0), expected) << std::hex << c.value << " count " << int(c.digits);
    }
}

TEST_F(TextScreen, FillRowsBlanksOnlyItsRowsAndLeavesTheCursor) {
    ed.text.attr = 0x1F;
    clear_screen();
    goto_cell(0, 21);
    put_string("row 21 stays");
    goto_cell(0, 22);
    put_string("row 22 goes");
    set_cursor(13, 2);
    // Both row bounds are included, and the attribute is the argument 7, not the current 0x1F.
    fill_rows(22, 24, 7);
    EXPECT_EQ(row_text(21).substr(0, 12), "row 21 stays");
    EXPECT_EQ(attr_at(0, 21), 0x1F);
    for (int row = 22; row <= 24; ++row) {
        EXPECT_EQ(row_text(row), blank_row());
        EXPECT_EQ(attr_at(79, row), 0x07);
    }
    EXPECT_EQ(ed.screen.hw_col, 13);
    EXPECT_EQ(ed.screen.hw_row, 2);
}

TEST_F(TextScreen, DrawingNeverMovesTheCursorAndBiosPutCharWritesUnderIt) {
    set_cursor(40, 10);
    goto_cell(0, 3);
    put_string("drawn elsewhere");
    put_hex(0xBEEF, 4);
    EXPECT_EQ(ed.screen.hw_col, 40);
    EXPECT_EQ(ed.screen.hw_row, 10);
    ed.text.attr = 0x70;
    // It lands at the cursor's cell (40, 10), not after the digits on row 3, and takes the current
    // attribute; the cursor does not advance.
    bios_put_char('Q');
    EXPECT_EQ(row_text(10)[40], 'Q');
    EXPECT_EQ(attr_at(40, 10), 0x70);
    EXPECT_EQ(ed.screen.hw_col, 40);
    EXPECT_EQ(ed.screen.hw_row, 10);
}

TEST_F(TextScreen, SaveAndRestoreGiveBackEveryByteAndTheCursorCellButNotItsShape) {
    // Since 7 is odd, the bytes repeat only after 256, so contents put back a row or a cell off
    // would not match.
    for (int i = 0; i < video_bytes; ++i) ed.screen.video_mem[i] = static_cast<uint8_t>(i * 7);
    set_cursor(5, 17);
    save_screen();
    std::vector<uint8_t> before(ed.screen.video_mem, ed.screen.video_mem + video_bytes);
    ed.text.attr = 0x1F;
    clear_screen();
    goto_cell(3, 3);
    put_string("scribble");
    set_cursor(70, 1);
    block_cursor();
    restore_screen();
    EXPECT_EQ(std::vector<uint8_t>(ed.screen.video_mem, ed.screen.video_mem + video_bytes), before);
    EXPECT_EQ(ed.screen.hw_col, 5);
    EXPECT_EQ(ed.screen.hw_row, 17);
    EXPECT_EQ(ed.screen.cursor_start, 0); // still the block the caller set last
}

TEST_F(TextScreen, CursorShapesDependOnTheDisplay) {
    struct Case {
        bool monochrome;
        uint8_t block_start, block_end, line_start, line_end;
    } cases[] = {{true, 0, 13, 11, 12}, {false, 0, 7, 6, 7}};
    for (const Case& c : cases) {
        reset_harness(c.monochrome);
        // Has to come after the reset, which chooses the display, and before the cursor calls,
        // whose shapes depend on it.
        detect_video();
        EXPECT_EQ(ed.text.segment, c.monochrome ? 0xB000 : 0xB800);
        block_cursor();
        EXPECT_EQ(ed.screen.cursor_start, c.block_start);
        EXPECT_EQ(ed.screen.cursor_end, c.block_end);
        line_cursor();
        EXPECT_EQ(ed.screen.cursor_start, c.line_start);
        EXPECT_EQ(ed.screen.cursor_end, c.line_end);
    }
}

TEST_F(TextScreen, ConsoleOutputKeepsAttributesAndStartsLinesAtColumnZero) {
    ed.text.attr = 0x1F;
    clear_screen();
    fill_rows(22, 24, 7);
    set_cursor(0, 22);
    // The newline alone both moves down and returns to column 0, so the five letters of the reply
    // leave the cursor at column 5 of row 23. The cells keep their attribute 7 although the
    // current one is 0x1F.
    con_puts("Enter:\nreply");
    EXPECT_EQ(row_text(22).substr(0, 7), "Enter: ");
    EXPECT_EQ(row_text(23).substr(0, 6), "reply ");
    EXPECT_EQ(attr_at(0, 22), 0x07);
    EXPECT_EQ(ed.screen.hw_col, 5);
    EXPECT_EQ(ed.screen.hw_row, 23);
}

TEST_F(TextScreen, ConsoleOutputWrapsAtTheRowEndAndScrollsAtTheBottom) {
    fill_rows(0, 24, 7);
    goto_cell(0, 0);
    put_string("first row");
    set_cursor(78, 24);
    // The first two letters fill columns 78 and 79 of row 24; going on from there scrolls them up
    // to row 23, and the third lands at column 0 of the new bottom row.
    con_puts("abc");
    EXPECT_EQ(row_text(23).substr(78, 2), "ab");
    EXPECT_EQ(row_text(24)[0], 'c');
    EXPECT_EQ(ed.screen.hw_col, 1);
    EXPECT_EQ(ed.screen.hw_row, 24);
}

TEST_F(TextScreen, PromptAreaOpensAndClosesAroundTheEditingCell) {
    detect_video(); // a colour display
    ed.text.attr = 0x1F;
    clear_screen();
    set_cursor(29, 7);
    block_cursor();
    // Notes the editing cell in ed.cursor before moving to row 22; end_prompt needs that note to
    // put the cursor back.
    begin_prompt();
    EXPECT_EQ(ed.cursor.col, 29);
    EXPECT_EQ(ed.cursor.row, 7);
    EXPECT_EQ(ed.screen.hw_col, 0);
    EXPECT_EQ(ed.screen.hw_row, 22);
    EXPECT_FALSE(cursor_is_block()); // the underline
    con_puts("a question");
    end_prompt();
    EXPECT_EQ(row_text(22), blank_row());
    EXPECT_EQ(ed.screen.hw_col, 29);
    EXPECT_EQ(ed.screen.hw_row, 7);
    EXPECT_TRUE(cursor_is_block());
}
