// Overwriting bytes in both panes, on the screen, in the window and in the file.

#include "editor_harness.h"
#include "editor_state.h"
#include "main_loop.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>

static const char read_only_message[] = "File is read-only: changes cannot be saved.";

class ByteEdit : public EditorTest {
  protected:
    // Quits with Enter at the quit question and answer at the save question.
    void quit_answering(uint16_t answer) {
        ASSERT_TRUE(run_keys({K_ESC, K_ENTER}));
        if (ed.window.dirty) press({answer});
        end_editing();
    }
};

TEST_F(ByteEdit, HexDigitsOverwriteOneDigitAtATime) {
    std::vector<uint8_t> bytes = pattern_bytes(0x100);
    bytes[0x25] = 0x3C;
    open_file(bytes);
    set_cursor(28, 4); // high digit of the byte at 0x25
    run_keys({'7'});
    EXPECT_EQ(ed.window.bytes[0x25], 0x7C);
    EXPECT_EQ(ed.screen.hw_col, 29);
    EXPECT_EQ(last_shown().cells_text(4, 28, 2), "7C");
    run_keys({'a'});
    EXPECT_EQ(ed.window.bytes[0x25], 0x7A);
    EXPECT_EQ(last_shown().cells_text(4, 28, 2), "7A");
    EXPECT_EQ(last_shown().cells_text(4, 68, 1), "z"); // the character pane follows
    EXPECT_EQ(ed.screen.hw_col, 31);
    EXPECT_EQ(ed.window.dirty, 1);
    quit_answering(K_ENTER);
    bytes[0x25] = 0x7A;
    EXPECT_EQ(read_file(path), bytes);
}

TEST_F(ByteEdit, KeysThatAreNoHexDigitChangeNothingInTheHexPane) {
    open_file(pattern_bytes(0x100));
    set_cursor(31, 6);
    run_keys({'g', 'G', ' ', K_ENTER, K_BS, 'z', '.', 0x82, 1, 0xFF});
    EXPECT_EQ(ed.screen.hw_col, 31);
    EXPECT_EQ(ed.screen.hw_row, 6);
    EXPECT_EQ(ed.window.dirty, 0);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), ed.window.bytes));
}

TEST_F(ByteEdit, AnyCodeIsStoredInTheCharacterPane) {
    struct Case {
        uint16_t key;
        uint8_t stored;
        const char* hex;
    } cases[] = {{K_ENTER, 0x0D, "0D"}, {K_BS, 0x08, "08"}, {'q', 'q', "71"},
                 {1, 0x01, "01"},       {0x82, 0x82, "82"}, {0xFF, 0xFF, "FF"}};
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x100));
        run_keys({K_TAB});
        set_cursor(66, 3); // byte 0x13
        run_keys({c.key});
        EXPECT_EQ(ed.window.bytes[0x13], c.stored);
        EXPECT_EQ(last_shown().cells_text(3, 22, 2), c.hex);
        EXPECT_EQ(last_shown().cells[3 * 160 + 66 * 2], c.stored); // its glyph, unchanged
        EXPECT_EQ(ed.screen.hw_col, 67);
    }
}

TEST_F(ByteEdit, TabAndEscAreCommandsInTheCharacterPane) {
    open_file(pattern_bytes(0x100));
    run_keys({K_TAB, K_TAB});
    EXPECT_EQ(ed.cursor.pane, 'h');
    EXPECT_EQ(ed.window.dirty, 0);
    run_keys({'0', '9', '1', 'b'}); // only the hex pane enters 09 and 1B
    EXPECT_EQ(ed.window.bytes[0], 0x09);
    EXPECT_EQ(ed.window.bytes[1], 0x1B);
}

TEST_F(ByteEdit, TypingOverAWindowsLastByteMovesOnAndAsksAtOnce) {
    struct Case {
        bool hex;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x300));
        if (!c.hex) run_keys({K_TAB});
        set_cursor(c.hex ? 59 : 78, 17);
        run_keys({c.hex ? uint16_t('E') : uint16_t('#'), K_ENTER});
        const ShownScreen& asking = shown_screens()[shown_screens().size() - 2];
        EXPECT_EQ(asking.row_text(22).rfind(save_question, 0), 0u);
        EXPECT_EQ(ed.window.offset, 0x100u);
        EXPECT_EQ(ed.screen.hw_col, c.hex ? 13 : 63);
        EXPECT_EQ(ed.screen.hw_row, 2);
        std::vector<uint8_t> expected = original;
        expected[0xFF] = c.hex ? static_cast<uint8_t>((original[0xFF] & 0xF0) | 0x0E) : '#';
        EXPECT_EQ(read_file(path), expected);
    }
}

TEST_F(ByteEdit, TypingOverTheFilesLastByteInItsLastWindowStaysPut) {
    open_file(pattern_bytes(0x200));
    run_keys({K_PGDN, K_TAB});
    set_cursor(78, 17);
    run_keys({'!'});
    EXPECT_EQ(ed.screen.hw_col, 78);
    EXPECT_EQ(ed.screen.hw_row, 17);
    EXPECT_EQ(ed.window.bytes[255], '!');
    EXPECT_EQ(ed.window.offset, 0x100u);
}

TEST_F(ByteEdit, FillerCanBeTypedOverButIsNeverWritten) {
    open_file(pattern_bytes(0x105));
    run_keys({K_PGDN}); // the window at 0x100 holds 5 bytes of the file
    set_cursor(13, 2);
    run_keys({'1', '1'});
    set_cursor(13, 3); // row 1 of the window: past the end
    run_keys({'F', 'F', 'E', 'E'});
    EXPECT_EQ(ed.window.bytes[16], 0xFF);
    quit_answering(K_ENTER);
    std::vector<uint8_t> expected = original;
    expected[0x100] = 0x11;
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(ByteEdit, TypingPastTheEndSaysOncePerWindowThatItIsNotWritten) {
    open_file(pattern_bytes(0x305));
    const std::string told =
        std::string(past_end_message) + std::string(80 - strlen(past_end_message), ' ');
    run_keys({K_PGDN, K_PGDN, K_PGDN});
    set_cursor(13, 2); // the file's own bytes: nothing to tell
    run_keys({'1', '1'});
    EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
    set_cursor(13, 3); // past the end
    run_keys({'F', 'F'});
    EXPECT_EQ(last_shown().row_text(22), told);
    EXPECT_EQ(last_shown().cells_text(3, 13, 2), "FF"); // the typed filler still shows
    run_keys({K_F1, 'x', K_ESC, 'E', 'E'});             // once a window: the row stays blank
    EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
}

TEST_F(ByteEdit, AWindowWhoseOnlyChangesLiePastTheEndAsksNothing) {
    open_file(pattern_bytes(0x105));
    run_keys({K_PGDN});
    set_cursor(13, 3);
    run_keys({'F', 'F', K_PGUP});
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.offset, 0u);
    run_keys({K_PGDN});
    EXPECT_EQ(ed.window.bytes[16], 0); // the filler is zeros again
    set_cursor(13, 3);
    run_keys({'F', 'F'});
    quit_answering(K_ENTER);
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(read_file(path), original);
}

TEST_F(ByteEdit, AReadOnlyFileIsEditedOnTheScreenOnly) {
    open_read_only(pattern_bytes(0x300));
    run_keys({'0', '0', K_TAB, 'x'});
    EXPECT_EQ(last_shown().cells_text(2, 13, 5), "00 78");
    EXPECT_EQ(last_shown().cells_text(2, 63, 2), " x");
    run_keys({K_PGDN, K_PGUP});
    EXPECT_EQ(ed.window.bytes[0], original[0]);
    EXPECT_EQ(ed.window.bytes[1], original[1]);
    for (const ShownScreen& s : shown_screens()) // never a save question
        EXPECT_TRUE(s.row_text(22) == std::string(80, ' ') ||
                    s.row_text(22).starts_with(read_only_message))
            << s.row_text(22);
    quit_answering(K_ENTER);
    EXPECT_EQ(read_file(path), original);
}

TEST_F(ByteEdit, TheFirstChangeToAReadOnlyFileSaysItCannotBeSaved) {
    open_read_only(pattern_bytes(0x300));
    run_keys({'g', K_RIGHT}); // no change yet: nothing to tell
    EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
    run_keys({'7'});
    const std::string told = read_only_message + std::string(80 - strlen(read_only_message), ' ');
    EXPECT_EQ(last_shown().row_text(22), told);
    EXPECT_EQ(last_shown().cells_text(2, 14, 1), "7"); // the change still shows, marked
    EXPECT_EQ(last_shown().cells[2 * 160 + 14 * 2 + 1], attr_changed_colour);
    EXPECT_EQ(last_shown().col, 16); // and the cursor moves on as ever
    run_keys({K_F1, K_ESC});         // a dialog blanks the area; further changes are not told again
    run_keys({'8', K_TAB, 'z', K_PGDN, 'q'});
    EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
    // Another read-only file opened with F5 is told of once more.
    std::string other = dir.file("other.bin", pattern_bytes(0x20));
    ASSERT_TRUE(make_unwritable(other));
    press({K_F5});
    press_text(other);
    run_keys({K_ENTER, 'w'});
    EXPECT_EQ(ed.file.access_mark, '*');
    EXPECT_EQ(last_shown().row_text(22), told);
}

TEST_F(ByteEdit, AWritableFileIsNotToldOfBeingReadOnly) {
    open_file(pattern_bytes(0x300));
    run_keys({'7', K_TAB, 'x'});
    EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
}

TEST_F(ByteEdit, F7TakesBackTheTypedKeysOneByOneToTheWindowAsLoaded) {
    std::vector<uint8_t> bytes = pattern_bytes(0x300);
    bytes[0] = 0x3C, bytes[1] = 0x44;
    open_file(bytes);
    run_keys({'1', '2', K_TAB, 'x'}); // 3C -> 1C -> 12 in the hex pane, 44 -> 'x' in the other
    EXPECT_EQ(ed.window.bytes[0], 0x12);
    EXPECT_EQ(ed.window.bytes[1], 'x');
    struct Step {
        uint8_t byte0, byte1;
        int col, row; // where the cursor goes back to
        bool marked0, marked1;
    } steps[] = {
        {0x12, 0x44, 64, 2, true, false}, // the character, in its own pane
        {0x1C, 0x44, 63, 2, true, false}, // the low digit, shown in the current pane
        {0x3C, 0x44, 63, 2, false, false},
    };
    for (const Step& s : steps) {
        run_keys({K_F7});
        EXPECT_EQ(ed.window.bytes[0], s.byte0);
        EXPECT_EQ(ed.window.bytes[1], s.byte1);
        EXPECT_EQ(last_shown().col, s.col);
        EXPECT_EQ(last_shown().row, s.row);
        EXPECT_EQ(last_shown().cells[2 * 160 + 13 * 2 + 1],
                  s.marked0 ? attr_changed_colour : attr_colour);
        EXPECT_EQ(last_shown().cells[2 * 160 + 64 * 2 + 1],
                  s.marked1 ? attr_changed_colour : attr_colour);
        EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
    }
    EXPECT_EQ(last_shown().cells_text(2, 13, 5), "3C 44");
    run_keys({K_F7});
    const std::string nothing = "Nothing to undo";
    EXPECT_EQ(last_shown().row_text(22), nothing + std::string(80 - nothing.size(), ' '));
    run_keys({K_PGDN}); // nothing marked: no question
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.offset, 0x100u);
}

TEST_F(ByteEdit, F7LeavesTheRestMarkedAndNeverReachesPastASavedOrDeclinedWindow) {
    open_file(pattern_bytes(0x300));
    run_keys({'A', 'A', 'B', 'B', K_F7, K_F7}); // the second byte back as it was
    run_keys({K_PGDN, K_ENTER});                // the first is still marked: asked, and written
    EXPECT_EQ(times_asked(save_question), 1);
    std::vector<uint8_t> expected = original;
    expected[0] = 0xAA;
    EXPECT_EQ(read_file(path), expected);
    // The saved window: no typed key left to take back, so F7 offers the write itself.
    const std::string undo_save = "Undo Save of 1h Bytes at 000000h-000000h (CR=Yes/ESC=No) ? ";
    run_keys({K_PGUP, K_F7, K_ESC});
    EXPECT_EQ(times_asked(undo_save.c_str()), 1);
    EXPECT_EQ(ed.window.bytes[0], 0xAA);
    run_keys({'C', K_PGDN, K_ESC, K_PGUP, K_F7, K_ESC}); // declined: gone, and not to be undone
    EXPECT_EQ(times_asked(undo_save.c_str()), 2);        // the save before it is next
    EXPECT_EQ(read_file(path), expected);
    // A key typed on a window's last byte moves on and asks at once: that too ends undo.
    set_cursor(59, 17);
    run_keys({'0', K_ESC, K_F7, K_ESC});
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(times_asked(undo_save.c_str()), 3);
    EXPECT_EQ(ed.window.bytes[0xFF], original[0x1FF]);
}
