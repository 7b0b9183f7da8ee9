// Moving the cursor over both panes, across rows and into the neighbouring sectors.

#include "editor_harness.h"
#include "editor_state.h"
#include "sector_window.h"
#include "text_screen.h"

#include <gtest/gtest.h>

struct Move {
    int col, row;    // where the cursor starts
    uint64_t window; // the window it starts in
    uint16_t key;
    int new_col, new_row; // where it ends
    uint64_t new_window;  // the window loaded then
};

// Runs one move in a file of size bytes; the pane is the one the starting column is in.
static void run_move(const Move& m, size_t size) {
    reset_harness();
    TempDir dir;
    open_in_editor(dir.file("walk.bin", pattern_bytes(size)));
    move_window(m.window);
    ed.cursor.pane = m.col >= 63 ? 'a' : 'h';
    set_cursor(static_cast<uint8_t>(m.col), static_cast<uint8_t>(m.row));
    run_keys({m.key});
    EXPECT_EQ(ed.screen.hw_col, m.new_col)
        << "from (" << m.col << ", " << m.row << ") at " << m.window;
    EXPECT_EQ(ed.screen.hw_row, m.new_row)
        << "from (" << m.col << ", " << m.row << ") at " << m.window;
    EXPECT_EQ(ed.window.offset, m.new_window) << "from (" << m.col << ", " << m.row << ")";
}

TEST(CursorMoves, WalkTheRowsTheWindowAndTheFile) {
    const Move moves[] = {
        // Up and Down, in either pane: same column.
        {20, 5, 0x100, K_UP, 20, 4, 0x100},
        {20, 2, 0x100, K_UP, 20, 17, 0},
        {20, 2, 0, K_UP, 20, 2, 0},
        {70, 3, 0, K_UP, 70, 2, 0},
        {20, 16, 0, K_DOWN, 20, 17, 0},
        {44, 17, 0x100, K_DOWN, 44, 2, 0x200},
        {44, 17, 0x200, K_DOWN, 44, 17, 0x200},
        {78, 17, 0, K_DOWN, 78, 2, 0x100},
        // Left and Right in the hex pane: digit by digit.
        {29, 5, 0, K_LEFT, 28, 5, 0},
        {28, 5, 0, K_LEFT, 26, 5, 0},
        {13, 5, 0, K_LEFT, 59, 4, 0},
        {13, 2, 0x100, K_LEFT, 59, 17, 0},
        {13, 2, 0, K_LEFT, 13, 2, 0},
        {28, 5, 0, K_RIGHT, 29, 5, 0},
        {29, 5, 0, K_RIGHT, 31, 5, 0},
        {59, 5, 0, K_RIGHT, 13, 6, 0},
        {59, 17, 0, K_RIGHT, 13, 2, 0x100},
        {59, 17, 0x200, K_RIGHT, 59, 17, 0x200},
        // Left and Right in the character pane.
        {70, 5, 0, K_LEFT, 69, 5, 0},
        {63, 5, 0, K_LEFT, 78, 4, 0},
        {63, 2, 0x100, K_LEFT, 78, 17, 0},
        {63, 2, 0, K_LEFT, 63, 2, 0},
        {70, 5, 0, K_RIGHT, 71, 5, 0},
        {78, 5, 0, K_RIGHT, 63, 6, 0},
        {78, 17, 0, K_RIGHT, 63, 2, 0x100},
        {78, 17, 0x200, K_RIGHT, 78, 17, 0x200},
        // Tab: the same byte in the other pane.
        {35, 5, 0, K_TAB, 70, 5, 0},
        {34, 5, 0, K_TAB, 70, 5, 0},
        {70, 5, 0, K_TAB, 34, 5, 0},
        {78, 9, 0, K_TAB, 58, 9, 0},
        {13, 2, 0, K_TAB, 63, 2, 0},
        {59, 17, 0x100, K_TAB, 78, 17, 0x100},
    };
    for (const Move& m : moves) run_move(m, 0x300);
}

TEST(CursorMoves, InAOneWindowFileTheCursorRoamsTheFillerButCannotLeave) {
    const Move moves[] = {
        {20, 16, 0, K_DOWN, 20, 17, 0},  {20, 17, 0, K_DOWN, 20, 17, 0},
        {58, 17, 0, K_RIGHT, 59, 17, 0}, {59, 17, 0, K_RIGHT, 59, 17, 0},
        {78, 17, 0, K_RIGHT, 78, 17, 0}, {13, 2, 0, K_LEFT, 13, 2, 0},
        {63, 2, 0, K_UP, 63, 2, 0},
    };
    for (const Move& m : moves) run_move(m, 20);
}

TEST(CursorMoves, TabSwitchesThePaneAndTheArrowsFollowIt) {
    reset_harness();
    TempDir dir;
    open_in_editor(dir.file("walk.bin", pattern_bytes(0x300)));
    run_keys({K_TAB, K_RIGHT, K_RIGHT});
    EXPECT_EQ(ed.cursor.pane, 'a');
    EXPECT_EQ(ed.screen.hw_col, 65);
    run_keys({K_TAB, K_RIGHT});
    EXPECT_EQ(ed.cursor.pane, 'h');
    EXPECT_EQ(ed.screen.hw_col, 20); // high digit of byte 2, then its low digit
}

TEST(CursorMoves, CrossingAChangedWindowsEdgeAsksBeforeTheNewWindowIsLoaded) {
    reset_harness();
    TempDir dir;
    std::vector<uint8_t> original = pattern_bytes(0x300);
    std::string path = dir.file("walk.bin", original);
    open_in_editor(path);
    set_cursor(44, 17);
    type_over(0, ed.window.bytes[0] ^ 0xFF);
    run_keys({K_DOWN, K_ESC});
    const ShownScreen& asking = shown_screens()[1];
    EXPECT_EQ(asking.row_text(22).rfind(save_question, 0), 0u);
    EXPECT_EQ(asking.cells_text(2, 3, 6), "000000"); // the old window, still
    EXPECT_EQ(ed.window.offset, 0x100u);             // Esc dropped the change; the move happened
    EXPECT_EQ(ed.screen.hw_col, 44);
    EXPECT_EQ(ed.screen.hw_row, 2);
    EXPECT_EQ(read_file(path), original);
}

TEST(CursorMoves, MovesThatStayAskNothingAndKeepTheChange) {
    reset_harness();
    TempDir dir;
    open_in_editor(dir.file("walk.bin", pattern_bytes(0x100)));
    type_over(0, 0x42);
    run_keys({K_UP, K_LEFT, K_TAB, K_LEFT, K_UP});
    set_cursor(78, 17);
    run_keys({K_RIGHT, K_DOWN});
    for (const ShownScreen& s : shown_screens()) EXPECT_EQ(s.row_text(22), std::string(80, ' '));
    EXPECT_EQ(ed.window.dirty, 1);
}

TEST(CursorMoves, ThePositionBarFollowsTheCursor) {
    reset_harness();
    TempDir dir;
    open_in_editor(dir.file("bar.bin", pattern_bytes(22))); // byte k marks row k
    for (int k = 1; k < 22; ++k) {
        run_keys({K_RIGHT, K_RIGHT});
        EXPECT_EQ(last_shown().cells_text(k, 0, 1), k < 21 ? "↕" : "↑") << k;
        EXPECT_EQ(last_shown().cells_text(k - 1, 0, 1), "▒") << k;
    }
}

TEST(CursorMoves, HomeAndEndGoToTheFilesFirstAndLastByteInTheCursorsPane) {
    const Move moves[] = {
        // From another sector: the window moves, the cursor to the byte in its pane.
        {44, 9, 0x100, K_HOME, 13, 2, 0},
        {70, 9, 0x100, K_HOME, 63, 2, 0},
        {44, 9, 0x100, K_END, 58, 4, 0x200}, // the last byte 0x22F: row 2, column 15
        {70, 9, 0x100, K_END, 78, 4, 0x200},
        // Within the window: only the cursor moves.
        {44, 9, 0, K_HOME, 13, 2, 0},
        {59, 17, 0x200, K_END, 58, 4, 0x200},
    };
    for (const Move& m : moves) run_move(m, 0x230);
}

class FileEdges : public EditorTest {};

TEST_F(FileEdges, HomeAndEndAskTheSaveQuestionOnlyWhenTheWindowIsReplaced) {
    open_file(pattern_bytes(0x300));
    type_over(0, ed.window.bytes[0] ^ 0xFF);
    run_keys({K_HOME}); // the same window: no question, the change pending
    EXPECT_EQ(ed.window.dirty, 1);
    for (const ShownScreen& s : shown_screens()) EXPECT_EQ(s.row_text(22), std::string(80, ' '));
    run_keys({K_END, K_ENTER});
    EXPECT_EQ(ed.window.offset, 0x200u);
    EXPECT_EQ(ed.screen.hw_col, 58); // the high digit of byte 0x2FF
    EXPECT_EQ(ed.screen.hw_row, 17);
    std::vector<uint8_t> saved = original;
    saved[0] ^= 0xFF;
    EXPECT_EQ(read_file(path), saved);
}

TEST(CursorMoves, HomeAndEndInAnEmptyFileLeaveTheCursorWhereItIs) {
    for (uint16_t key : {K_HOME, K_END}) {
        reset_harness();
        TempDir dir;
        open_in_editor(dir.file("empty.bin", std::vector<uint8_t>()));
        set_cursor(44, 9);
        run_keys({key});
        EXPECT_EQ(ed.screen.hw_col, 44);
        EXPECT_EQ(ed.screen.hw_row, 9);
    }
}
