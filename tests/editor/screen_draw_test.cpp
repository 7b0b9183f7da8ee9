// The editor screen as drawn from the state: the screen map cell for cell, the
// colours, and the position bar.

#include "editor_harness.h"
#include "editor_state.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "screen_fixtures.h"
#include "sector_window.h"
#include "text_screen.h"

#include <gtest/gtest.h>

// Checks the screen painted from the global editor state by reading back its rows, cells and
// colours. The drawing tests write a small file, open it in the editor, often overwrite fields of
// ed by hand, then call draw_screen before they read anything, since a change to ed shows only
// after a redraw. The fixture resets the harness before each test because ed and the screen are
// shared by them all. bar_for draws the position bar for a given size and position, and bar_with
// builds the column it is compared with. The last test checks only the mapping from screen cells
// back to byte indexes.
class ScreenDraw : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { reset_harness(); }

    // A file of n bytes whose byte at offset i is i mod 256.
    std::string counting_file(const std::string& name, size_t n) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
        return dir.file(name, bytes);
    }
};

TEST_F(ScreenDraw, FirstWindowMatchesTheScreenMapCellForCell) {
    open_in_editor(counting_file("data.bin", 0x400));
    draw_screen();
    // Rows 0 to 21 belong to the editor; the three below are the prompt area, still blank after
    // the reset.
    for (int row = 0; row < 22; ++row)
        EXPECT_EQ(row_text(row), counting_file_screen[row]) << "row " << row;
    for (int row = 22; row < 25; ++row) EXPECT_EQ(row_text(row), std::string(80, ' '));
}

TEST_F(ScreenDraw, EditorRowsAreInTheEditorColoursAndThePromptAreaInGrey) {
    struct Case {
        bool monochrome;
        uint8_t editor_attr;
    } cases[] = {{false, 0x1F}, {true, 0x70}};
    for (const Case& c : cases) {
        // Resets again with the display kind of this case, since SetUp has already reset with the
        // default one.
        reset_harness(c.monochrome);
        open_in_editor(counting_file("colours.bin", 300));
        draw_screen();
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col)
                ASSERT_EQ(attr_at(col, row), row < 22 ? c.editor_attr : 0x07)
                    << "cell (" << col << ", " << row << ")";
    }
}

TEST_F(ScreenDraw, DrawingLeavesTheCursorAndThePromptAreaAlone) {
    open_in_editor(counting_file("data.bin", 0x400));
    // The prompt text goes in before the draw, and the cursor is then parked in the panes, so a
    // draw that cleared row 22 or left the cursor elsewhere would be caught.
    set_cursor(0, 22);
    con_puts("Found.      ");
    set_cursor(44, 9);
    draw_screen();
    EXPECT_EQ(row_text(22).substr(0, 12), "Found.      ");
    EXPECT_EQ(ed.screen.hw_col, 44);
    EXPECT_EQ(ed.screen.hw_row, 9);
}

TEST_F(ScreenDraw, OffsetsFollowTheWindow) {
    open_in_editor(counting_file("data.bin", 0x2000));
    // Sixteen rows of 16 bytes start at screen row 2, so row 17 shows the window's start plus F0h:
    // 1F00h gives 1FF0h.
    move_window(0x1F00);
    draw_screen();
    EXPECT_EQ(cells_text(2, 1, 10), "  001F00  ");
    EXPECT_EQ(cells_text(17, 1, 10), "  001FF0  ");
}

// Offsets and sizes keep six digits at columns 3 to 8 below 16 MiB; larger ones are
// shown whole in columns 1 to 10, the digits past ten on the row above.
TEST_F(ScreenDraw, OffsetsAndSizesOfEveryMagnitudeAreShownWhole) {
    // For offsets, above is row 1 and first and last are rows 2 and 17; for sizes they are rows
    // 18, 19 and 20. A size of more than ten digits pushes its label up to row 18: 10000000001h
    // puts "1" on row 19 and "0000000001" on row 20.
    struct Case {
        uint64_t value;
        const char *above, *first, *last; // columns 1 to 11 of the rows
    } offsets[] =
        {
            {0, "          ╔", "  000000  ║", "  0000F0  ║"},
            {0xFFFF00, "          ╔", "  FFFF00  ║", "  FFFFF0  ║"},
            {0x1000000, "          ╔", " 1000000  ║", " 10000F0  ║"},
            {0xFFFFFF00, "          ╔", "FFFFFF00  ║", "FFFFFFF0  ║"},
            {0x100000000, "          ╔", " 100000000║", " 1000000F0║"},
            {0x140000000, "          ╔", " 140000000║", " 1400000F0║"},
            {0xFFFFFFFF00, "          ╔", "FFFFFFFF00║", "FFFFFFFFF0║"},
            {0x10000000000, "1         ╔", "0000000000║", "00000000F0║"},
            {0x123456789ABC00, "1234      ╔", "56789ABC00║", "56789ABCF0║"},
            {0xFFFFFFFFFFFFFF00, "FFFFFF    ╔", "FFFFFFFF00║", "FFFFFFFFF0║"},
        },
      sizes[] = {
          {0, "          ╠", "   Size:  ║", "  000000  ║"},
          {0xFFFFFF, "          ╠", "   Size:  ║", "  FFFFFF  ║"},
          {0x1000000, "          ╠", "   Size:  ║", " 1000000  ║"},
          {0x140000000, "          ╠", "   Size:  ║", " 140000000║"},
          {0x10000000001, "   Size:  ╠", "1         ║", "0000000001║"},
          {0x7FFFFFFFFFFFFFFF, "   Size:  ╠", "7FFFFF    ║", "FFFFFFFFFF║"},
      };
    // The remainder of rows 19 and 20, from column 11 on, must stay the same however wide the size
    // is.
    const char* legend_rest[2] = {
        "║ F1-Offset  F2-Find  F3-Repeat-Find   PgUp  PgDn ║║     File:      ║",
        "║ F5-Load  F6-DOS-Shell   TAB-Hex/ASCII  ESC-Quit ║║  DATA.BIN      ║"};
    open_in_editor(counting_file("data.bin", 0x100));
    for (const Case& c : offsets) {
        // Offset and size are set in the state alone, so no huge file is needed; the maximum size
        // keeps each window's start inside the file.
        ed.window.offset = c.value;
        ed.file.size = UINT64_MAX;
        draw_screen();
        EXPECT_EQ(cells_text(1, 1, 11), c.above) << std::hex << c.value;
        EXPECT_EQ(cells_text(2, 1, 11), c.first) << std::hex << c.value;
        EXPECT_EQ(cells_text(17, 1, 11), c.last) << std::hex << c.value;
    }
    ed.window.offset = 0;
    for (const Case& c : sizes) {
        ed.file.size = c.value;
        draw_screen();
        EXPECT_EQ(cells_text(18, 1, 11), c.above) << std::hex << c.value;
        EXPECT_EQ(cells_text(19, 1, 11), c.first) << std::hex << c.value;
        EXPECT_EQ(cells_text(20, 1, 11), c.last) << std::hex << c.value;
        EXPECT_EQ(cells_text(19, 11, 69), legend_rest[0]);
        EXPECT_EQ(cells_text(20, 11, 69), legend_rest[1]);
    }
}

TEST_F(ScreenDraw, StatusRowShowsTheAccessMarkAndKeepsItsFrameForLongNames) {
    open_in_editor(counting_file("a-rather-long-file-name.data", 10));
    // The mark takes the cell before the name, which is shown in capitals and cut to 12 characters
    // so that the frame stays in its column.
    ed.file.access_mark = '*';
    draw_screen();
    EXPECT_EQ(row_text(20),
              "▒  00000A  ║ F5-Load  F6-DOS-Shell   TAB-Hex/ASCII  ESC-Quit ║║ *A-RATHER-LON  ║");
}

TEST_F(ScreenDraw, FillerBytesPastTheEndShowAsZeros) {
    // 20 bytes fill row 2 and four cells of row 3; the remaining cells of the window are filler.
    open_in_editor(counting_file("short.bin", 20));
    draw_screen();
    EXPECT_EQ(row_text(3),
              "▒  000010  ║ 10 11 12 13 00 00 00 00 00 00 00 00 00 00 00 00 ║║►◄↕‼            ║");
    EXPECT_EQ(cells_text(17, 0, 63),
              "▒  0000F0  ║ 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ║║");
}

// The cursor at byte pos of the file, in the hex pane, and the bar drawn.
static std::string bar_for(uint64_t file_size, uint64_t pos, char pane = 'h') {
    ed.file.size = file_size;
    // Rounds down to the 256-byte window holding pos: 999 gives window 768 and index 231, which is
    // row 16, the eighth byte across.
    ed.window.offset = pos / 256 * 256;
    ed.cursor.pane = pane;
    int index = static_cast<int>(pos % 256);
    // In the hex pane the cursor goes on the byte's second digit, one column past its first.
    if (pane == 'h')
        set_cursor(static_cast<uint8_t>(hex_high_col(index % 16) + 1),
                   static_cast<uint8_t>(2 + index / 16));
    else
        set_cursor(static_cast<uint8_t>(ascii_col(index % 16)),
                   static_cast<uint8_t>(2 + index / 16));
    draw_screen();
    std::string bar;
    for (int row = 0; row < 22; ++row) bar += cells_text(row, 0, 1);
    return bar;
}

// The 22 bar cells with one arrow in row arrow_row (or none when it is -1).
static std::string bar_with(int arrow_row, const char* arrow) {
    std::string bar;
    // A row of -1 matches nothing, so the bar stays plain.
    for (int row = 0; row < 22; ++row) bar += row == arrow_row ? arrow : "▒";
    return bar;
}

// The expected row is pos x 22 / size, rounded down: 999 of 1000 gives 21. The first byte shows a
// down arrow, the last an up arrow, and those between a double one; in a one-byte file the down
// arrow wins. A position at or past the size, as in an empty file, shows no arrow.
TEST_F(ScreenDraw, PositionBarMarksWhereTheCursorStandsInTheFile) {
    struct Case {
        uint64_t size, pos;
        char pane;
        int row;
        const char* arrow;
    } cases[] = {
        {0x400, 0, 'h', 0, "↓"},
        {1, 0, 'h', 0, "↓"},
        {2, 1, 'h', 11, "↑"},
        {1000, 500, 'h', 11, "↕"},
        {1000, 999, 'a', 21, "↑"},
        {1000, 998, 'a', 21, "↕"},
        {20, 20, 'h', -1, ""},
        {20, 255, 'a', -1, ""},
        {0, 0, 'h', -1, ""},
        {0, 7, 'a', -1, ""},
        // Past 195,225,787 the product pos x 22 no longer fits 32 bits.
        {400000000, 399999999, 'h', 21, "↑"},
        {400000000, 200000000, 'h', 11, "↕"},
        {0x180000000ull, 0xC0000000ull, 'a', 11, "↕"},
        {0x180000000ull, 0x17FFFFFFFull, 'h', 21, "↑"},
    };
    // One byte on disk is enough, because bar_for replaces the size and window offset in the
    // state.
    open_in_editor(counting_file("bar.bin", 1));
    for (const Case& c : cases)
        EXPECT_EQ(bar_for(c.size, c.pos, c.pane), bar_with(c.row, c.arrow))
            << "size " << c.size << " pos " << c.pos;
}

TEST_F(ScreenDraw, BothDigitColumnsOfAByteAreTheSameByte) {
    // The index is (row - 2) x 16 plus the byte's place in its row. Hex bytes are three columns
    // apart from column 13, so columns 16 and 17 are both place 1, and row 5 gives 3 x 16 + 1 =
    // 49. The ASCII pane has one column a byte from column 63.
    EXPECT_EQ(cell_index('h', 16, 5), 49);
    EXPECT_EQ(cell_index('h', 17, 5), 49);
    EXPECT_EQ(cell_index('a', 64, 5), 49);
    EXPECT_EQ(cell_index('h', 13, 2), 0);
    EXPECT_EQ(cell_index('h', 59, 17), 255);
    EXPECT_EQ(cell_index('a', 78, 17), 255);
}
