// Go to a sector (F1), switch files (F5) and the command interpreter (F6).

#include "cp437_terminal.h"
#include "editor_harness.h"
#include "editor_state.h"
#include "goto_offset.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Each test plays a dialog's keys into the editor and then checks the screen shown last, the state
// in ed and, where a save is involved, the bytes on disk. Most go through reply, which queues the
// dialog key, the typed text, Enter and any answer to a following question before a single run
// consumes them. Row 22 holds the questions and refusals, and row 23 the note on how a number was
// read. A refused or failed dialog is expected to leave the file, the window and the cursor as
// they were, so many tests first move away from the starting position to make a wrong reset
// visible.
class Dialogs : public EditorTest {
  protected:
    // A dialog key, a typed reply and Enter, then whatever keys follow.
    void reply(uint16_t key, const std::string& text, std::initializer_list<uint16_t> then = {}) {
        // The whole conversation is queued before anything runs, so an answer in then must follow
        // the order in which the editor asks: first the dialog's own line, then the save question.
        press({key});
        press_text(text);
        press({K_ENTER});
        press(then);
        run_keys({});
    }
    std::string prompt_row() const { return last_shown().row_text(22); }
    std::string blank_row() const { return std::string(80, ' '); }
    static std::string hex_text(uint8_t b) {
        char text[3];
        snprintf(text, sizeof text, "%02X", b);
        return text;
    }
};

// A sector is accepted when its number times 0x100 is below the file size: 10h is 0x1000, inside a
// file of 0x1001 bytes but past one of 0x1000. Sector 1000010h would become 0x1000 if its offset
// were cut to 32 bits and would then wrongly seem to fit. The reply -1 wraps to the largest 64-bit
// number and is refused as such.
TEST_F(Dialogs, GoToSectorAcceptsEverySectorOfTheFileAndNoneBeyond) {
    struct Case {
        size_t size;
        const char* typed;
        uint64_t window;     // 0x500: refused, the window stays
        const char* message; // row 22 afterwards
    } cases[] = {
        {0x2000, "0", 0, ""},
        {0x2000, "10", 0x1000, ""},
        {0x2000, "1f", 0x1F00, ""},
        {0x1001, "10", 0x1000, ""},
        {0x1000, "10", 0x500, "Sector 10h is past the end (last sector Fh)"},
        {0x100, "1", 0x500, "Sector 1h is past the end (last sector 0h)"},
        // the offset 0x100001000 lies past the file
        {0x2000, "1000010", 0x500, "Sector 1000010h is past the end (last sector 1Fh)"},
        {0x2000, "-1", 0x500, "Sector FFFFFFFFFFFFFFFFh is past the end (last sector 1Fh)"},
        {0x2000, "zz", 0x500, "Not a hex number: zz"},
        {0x2000, "0x3", 0x300, ""},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(c.size));
        // Starting at 0x500 makes a refusal distinguishable from a jump to sector 0; the
        // 0x100-byte file has only window 0 to start from.
        move_window(c.size > 0x500 ? 0x500 : 0);
        uint64_t before = ed.window.offset;
        reply(K_F1, c.typed);
        // The marker 0x500 is replaced by the offset noted before the dialog, because the small
        // file's refusal leaves it at 0.
        EXPECT_EQ(ed.window.offset, c.window == 0x500 ? before : c.window)
            << c.size << " " << c.typed;
        // The message is padded to the full 80 columns, so remains of the question or the typed
        // text would fail the test too.
        EXPECT_EQ(prompt_row(), c.message + std::string(80 - strlen(c.message), ' ')) << c.typed;
        EXPECT_EQ(last_shown().col, hex_first_col); // the cursor stays on its byte
        EXPECT_EQ(last_shown().row, 2);
    }
}

// An accepted offset splits into window and cell: 0x1234 gives window 0x1200 and byte 0x34, thus
// row 2 + 3 and the fifth byte of that row. Without the at sign, 2000 counts as a sector and is
// refused, though offset 0x2000 lies inside this file. The size itself, 8B50h, is the first offset
// refused.
TEST_F(Dialogs, GoToOffsetTakesAByteOffsetAfterAnAtAndSaysWhyItRefuses) {
    struct Case {
        const char* typed;
        // The pane the cursor is in when F1 is pressed; the jump has to land in the same one.
        char pane;
        uint64_t window; // 0x500: refused, the window stays
        int col, row;    // the cursor afterwards
        const char* message;
    } cases[] = {
        {"@1234", 'h', 0x1200, 13 + 3 * 4, 5, ""},
        {"@1234", 'a', 0x1200, 63 + 4, 5, ""},
        {"@8b4f", 'h', 0x8B00, 13 + 3 * 15, 6, ""}, // the file's last byte
        {"@0x10", 'h', 0, 13, 3, ""},
        {"2000", 'h', 0x500, 22, 9, "Sector 2000h is past the end (last sector 8Bh)"},
        {"@9C00", 'h', 0x500, 22, 9, "Offset 9C00h is past the end (size 8B50h)"},
        {"@8B50", 'a', 0x500, 66, 9, "Offset 8B50h is past the end (size 8B50h)"},
        {"ZZ", 'h', 0x500, 22, 9, "Not a hex number: ZZ"},
        {"@", 'h', 0x500, 22, 9, "Not a hex number: @"},
        {"@G1", 'h', 0x500, 22, 9, "Not a hex number: @G1"},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x8B50));
        move_window(0x500);
        // Tab itself moves the cursor, so it must run before the cell is set.
        if (c.pane == 'a') run_keys({K_TAB});
        set_cursor(c.pane == 'h' ? 22 : 66, 9); // the fourth byte of a row, its low digit
        reply(K_F1, c.typed);
        EXPECT_EQ(ed.window.offset, c.window) << c.typed;
        EXPECT_EQ(last_shown().col, c.col) << c.typed;
        EXPECT_EQ(last_shown().row, c.row) << c.typed;
        // The block cursor belongs to editing; a prompt shows another shape, so this tells that
        // the dialog has ended.
        EXPECT_TRUE(last_shown().block);
        EXPECT_EQ(prompt_row(), c.message + std::string(80 - strlen(c.message), ' ')) << c.typed;
    }
}

// Digits are read up to the first character that doesn't fit, and the rest is reported on row 23
// rather than refused: 1G goes to sector 1. A fully read 3 leaves row 23 blank. With -1 both rows
// speak, since the number is understood but lies past the end.
TEST_F(Dialogs, GoToSectorTellsWhatAReplyOfMoreThanANumberWasReadAs) {
    struct Case {
        const char* typed;
        uint64_t window;
        // Expected on row 22, empty when the jump succeeds.
        const char* message;
        // Expected on row 23, whether or not the jump succeeds.
        const char* notice;
    } cases[] = {
        {"1G", 0x100, "", "read as sector 1h"},
        {"1x", 0x100, "", "read as sector 1h"},
        {"2 3", 0x200, "", "read as sector 2h"},
        {"-1", 0x500, "Sector FFFFFFFFFFFFFFFFh is past the end (last sector 8Bh)",
         "read as sector FFFFFFFFFFFFFFFFh"},
        {"3", 0x300, "", ""},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x8B50));
        move_window(0x500);
        reply(K_F1, c.typed);
        EXPECT_EQ(ed.window.offset, c.window) << c.typed;
        EXPECT_EQ(prompt_row(), c.message + std::string(80 - strlen(c.message), ' ')) << c.typed;
        EXPECT_EQ(last_shown().row_text(23), c.notice + std::string(80 - strlen(c.notice), ' '))
            << c.typed;
    }
}

// The typed 42 makes the window dirty, so the save question comes between the reply and the jump.
// The target must survive that question: 0x2ABC is window 0x2A00 and byte 0xBC, hence row 2 + 0xB
// and byte 0xC of the row.
TEST_F(Dialogs, GoToOffsetOffersAChangedWindowAndGoesToTheByteAfterTheAnswer) {
    open_file(pattern_bytes(0x3000));
    run_keys({'4', '2'});
    reply(K_F1, "@2ABC", {K_ENTER});
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(read_file(path)[0], 0x42);
    EXPECT_EQ(ed.window.offset, 0x2A00u);
    EXPECT_EQ(last_shown().col, 13 + 3 * 0xC);
    EXPECT_EQ(last_shown().row, 2 + 0xB);
}

// With size 0 even the first sector and offset 0 lie past the end. No last sector exists to name,
// so the sector message has its own wording.
TEST_F(Dialogs, GoToSectorInAnEmptyFileSaysItIsEmpty) {
    open_file({});
    reply(K_F1, "0");
    EXPECT_EQ(last_shown().cells_text(22, 0, 45), "Sector 0h is past the end (the file is empty)");
    reply(K_F1, "@0");
    EXPECT_EQ(last_shown().cells_text(22, 0, 35), "Offset 0h is past the end (size 0h)");
}

TEST_F(Dialogs, GoToSectorAsksItsQuestionAndKeepsTheCursorsCell) {
    open_file(pattern_bytes(0x3000));
    set_cursor(20, 9); // the third byte of a row
    reply(K_F1, "2a");
    // The last screen follows Enter; the one before it still shows the question with both digits
    // typed. The question takes 19 columns, so after 2a the cursor waits at column 21.
    const ShownScreen& typed = shown_screens()[shown_screens().size() - 2]; // before Enter
    EXPECT_EQ(typed.cells_text(22, 0, 22), "Enter Offset/100H: 2a ");
    EXPECT_EQ(typed.col, 21);
    EXPECT_EQ(typed.row, 22);
    EXPECT_FALSE(typed.block);
    EXPECT_EQ(ed.window.offset, 0x2A00u);
    // A sector jump names no byte, so the cursor keeps its cell in the new window, unlike a jump
    // with an at sign.
    EXPECT_EQ(ed.screen.hw_col, 20);
    EXPECT_EQ(ed.screen.hw_row, 9);
    EXPECT_TRUE(last_shown().block);
}

TEST_F(Dialogs, GoToSectorOffersAChangedWindowOnlyWhenItMoves) {
    open_file(pattern_bytes(0x3000));
    set_cursor(31, 4);
    type_over(5, 0x55);
    // 99h means offset 0x9900, beyond the 0x3000 bytes. The range is checked before the save
    // question, so a refusal must not cost the pending change.
    reply(K_F1, "99"); // out of range: no question, the change stays pending
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.dirty, 1);
    reply(K_F1, "20", {K_ENTER});
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(ed.window.offset, 0x2000u);
    EXPECT_EQ(ed.screen.hw_col, 31); // the editing cell, not the prompt area
    EXPECT_EQ(ed.screen.hw_row, 4);
    EXPECT_EQ(read_file(path)[5], 0x55);
}

TEST_F(Dialogs, GoToSectorInAnEmptyFileAcceptsNothingAndCancelsOnFirstKey) {
    open_file({});
    reply(K_F1, "0");
    EXPECT_EQ(ed.window.offset, 0u);
    // The refusal from the first dialog is still on row 22 at this point; Esc has to leave the row
    // blank.
    run_keys({K_F1, K_ESC});
    EXPECT_EQ(prompt_row(), blank_row());
    EXPECT_EQ(ed.screen.hw_col, 13);
}

TEST_F(Dialogs, GoToSectorReachesSectorsPastFourGiB) {
    make_file({});
    // The file is stretched to 6 GiB before it is opened, so the editor sees the full size. Sector
    // 1234567h starts at 0x123456700, which needs more than 32 bits.
    ASSERT_EQ(truncate(path.c_str(), 0x180000000ll), 0);
    open_in_editor(path);
    reply(K_F1, "1234567");
    EXPECT_EQ(ed.window.offset, 0x123456700ull);
    // Nine digits don't fit the usual six columns, so the number also takes cells on both sides of
    // them.
    EXPECT_EQ(last_shown().cells_text(2, 1, 10), " 123456700"); // shown whole
}

TEST_F(Dialogs, SwitchingToAnotherFileShowsItsFirstWindow) {
    open_file(pattern_bytes(0x300));
    std::vector<uint8_t> other = pattern_bytes(0x1234, 7);
    std::string other_path = dir.file("other.dat", other);
    // Window, pane and column are all moved off their starting values, so that the checks below
    // can tell what a switch resets (window and cell) from what it keeps (the pane).
    run_keys({K_PGDN, K_TAB, K_RIGHT});
    reply(K_F5, other_path);
    EXPECT_EQ(ed.window.offset, 0u);
    EXPECT_EQ(ed.file.size, 0x1234u);
    EXPECT_STREQ(ed.file.path, other_path.c_str());
    EXPECT_EQ(ed.file.access_mark, ' ');
    EXPECT_EQ(ed.screen.hw_col, 63); // first byte, in the pane the cursor was in
    EXPECT_EQ(ed.screen.hw_row, 2);
    EXPECT_EQ(ed.cursor.pane, 'a');
    EXPECT_EQ(last_shown().cells_text(20, 63, 15), "  OTHER.DAT    ");
    EXPECT_EQ(last_shown().cells_text(20, 3, 6), "001234");
    EXPECT_EQ(prompt_row(), blank_row());
    EXPECT_TRUE(std::equal(ed.window.bytes, ed.window.bytes + 256, other.begin()));
}

TEST_F(Dialogs, SwitchingOffersTheChangedWindowWhileTheOldFileIsOpen) {
    open_file(pattern_bytes(0x300));
    std::string other_path = dir.file("next.bin", pattern_bytes(10));
    type_over(9, 0x99);
    // Enter answers the save question that follows the name. The byte must land in the old file,
    // so the save has to come before the switch completes.
    reply(K_F5, other_path, {K_ENTER});
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(read_file(path)[9], 0x99);
    EXPECT_STREQ(ed.file.path, other_path.c_str());
}

TEST_F(Dialogs, AFailedSwitchGoesOnWithTheOldFileAndItsWindow) {
    open_file(pattern_bytes(0x300));
    run_keys({K_PGDN});
    // Column 22 is byte 3 of its row and row 5 is the fourth row, so the cursor stands on byte
    // 0x33 of window 0x100. The later typing must therefore change offset 0x133.
    set_cursor(22, 5);
    reply(K_F5, "no-such-file.bin");
    EXPECT_EQ(prompt_row().substr(0, 37), "Error opening File 'no-such-file.bin'");
    EXPECT_EQ(ed.screen.hw_col, 22);
    EXPECT_EQ(ed.screen.hw_row, 5);
    EXPECT_STREQ(ed.file.path, path.c_str());
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(last_shown().cells_text(20, 65, 8), "EDIT.BIN");
    // A change saved now goes to the old window's own offset in the old file.
    run_keys({'4', '2', K_PGUP, K_ENTER});
    std::vector<uint8_t> expected = original;
    expected[0x100 + 0x33] = 0x42;
    EXPECT_EQ(read_file(path), expected);
}

// A declined change must leave the buffer as well as the dirty flag. If byte 0 kept its 0x41, the
// later save of byte 2 could carry it to disk along with the wanted change.
TEST_F(Dialogs, AChangeDeclinedAtAFailedSwitchLeavesTheWindowAndIsNeverWrittenLater) {
    for (bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "writable");
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x300);
        std::string file = d.file("edit.bin", bytes);
        if (read_only) {
            ASSERT_TRUE(make_unwritable(file));
        }
        open_in_editor(file);
        run_keys({'4', '1'}); // byte 0
        // Esc declines the save question of the writable file; the other asks none.
        std::initializer_list<uint16_t> answer = {K_ESC};
        reply(K_F5, d / "missing.bin", read_only ? std::initializer_list<uint16_t>{} : answer);
        EXPECT_EQ(prompt_row().substr(0, 20), "Error opening File '");
        EXPECT_EQ(ed.window.bytes[0], bytes[0]);
        EXPECT_EQ(last_shown().cells_text(2, 13, 2), hex_text(bytes[0]));
        // The cursor goes to another byte, so the second change can be told from the declined one
        // in the file's contents.
        set_cursor(hex_high_col(2), first_pane_row);
        run_keys({'4', '2', K_PGDN, K_ENTER});
        std::vector<uint8_t> expected = bytes;
        if (!read_only) expected[2] = 0x42;
        EXPECT_EQ(read_file(file), expected);
    }
}

// After the link and the rename, path names a different file, while kept.bin still names the one
// the editor opened. Reopening by name after the failed switch would load and later overwrite the
// newcomer; the change has to reach kept.bin instead.
TEST_F(Dialogs, AFailedSwitchKeepsWritingTheFileItHadOpenWhateverBecameOfItsName) {
    make_file(pattern_bytes(0x300), "t.bin");
    open_in_editor(path);
    std::string kept = dir / "kept.bin"; // a second name of the file being edited
    ASSERT_EQ(link(path.c_str(), kept.c_str()), 0);
    std::vector<uint8_t> newcomer = pattern_bytes(0x300, 7);
    ASSERT_EQ(rename(dir.file("new.bin", newcomer).c_str(), path.c_str()), 0);
    reply(K_F5, "missing.bin");
    EXPECT_EQ(prompt_row().substr(0, 32), "Error opening File 'missing.bin'");
    EXPECT_EQ(last_shown().cells_text(20, 64, 6), " T.BIN");
    EXPECT_EQ(ed.window.bytes[0], original[0]); // still the old file's window
    run_keys({'4', '2', K_PGDN, K_ENTER});
    EXPECT_EQ(read_file(path), newcomer);
    std::vector<uint8_t> expected = original;
    expected[0] = 0x42;
    EXPECT_EQ(read_file(kept), expected);
}

TEST_F(Dialogs, SwitchingToAFileThatMayOnlyBeReadMarksIt) {
    open_file(pattern_bytes(0x300));
    std::string ro = dir.file("ro.bin", pattern_bytes(0x200));
    ASSERT_TRUE(make_unwritable(ro));
    reply(K_F5, ro);
    // The mark is stored apart from the name and shown in the cell just before it, column 64.
    EXPECT_EQ(ed.file.access_mark, '*');
    EXPECT_EQ(last_shown().cells_text(20, 64, 7), "*RO.BIN");
}

TEST_F(Dialogs, SwitchingKeepsThePatternAndCancellingChangesNothing) {
    std::vector<uint8_t> first = pattern_bytes(0x100), second(0x200, 0);
    // The pair lies at 0x1A0, so a search in the second file should end in window 0x100 at row 2 +
    // 0xA, first column.
    second[0x1A0] = 0xAB, second[0x1A1] = 0xCD;
    open_file(first);
    std::string second_path = dir.file("second.bin", second);
    reply(K_F2, "ab,cd");
    // Esc and an empty reply both cancel, and neither may close the file or disturb the pattern
    // set with F2.
    for (uint16_t cancel : {K_ESC, K_ENTER}) {
        run_keys({K_F5, cancel});
        EXPECT_EQ(prompt_row(), blank_row());
        EXPECT_STREQ(ed.file.path, path.c_str());
    }
    reply(K_F5, second_path);
    run_keys({K_F3});
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(ed.screen.hw_col, 13);
    EXPECT_EQ(ed.screen.hw_row, 12);
}

TEST_F(Dialogs, TypedNamesInCp437OpenTheirUtf8Files) {
    open_file(pattern_bytes(0x100));
    std::string caf = dir.file("caf\xC3\xA9.bin", pattern_bytes(5)); // café.bin
    // The typed byte 0x82 has to be turned into the two UTF-8 bytes C3 A9 before the name matches
    // the file on disk. The size of 5 confirms that this file was opened.
    reply(K_F5, dir.path + "/caf\x82.bin");                          // é as CP437 types it
    EXPECT_STREQ(ed.file.path, caf.c_str());
    EXPECT_EQ(ed.file.size, 5u);
    EXPECT_EQ(last_shown().cells_text(20, 65, 8), "CAFé.BIN"); // only a to z change case
}

// The shell is no reason to save: the change stays pending, the question isn't asked, and cursor
// and colours return as they were. The final PgDn proves that the dirty window was remembered.
TEST_F(Dialogs, TheShellLendsTheTerminalAndGivesTheEditorBackUnchanged) {
    open_file(pattern_bytes(0x300));
    set_cursor(44, 11);
    type_over(1, ed.window.bytes[1] ^ 0xFF);
    run_keys({K_F6});
    EXPECT_EQ(shell_runs(), 1);
    EXPECT_EQ(shell_message(), "Enter 'exit' to return to Quillmor.\n");
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(ed.window.dirty, 1);
    EXPECT_EQ(ed.screen.hw_col, 44);
    EXPECT_EQ(ed.screen.hw_row, 11);
    EXPECT_EQ(ed.text.attr, 0x1F);
    EXPECT_EQ(last_shown().cells_text(2, 0, 12), "▒  000000  ║"); // redrawn
    EXPECT_EQ(attr_at(5, 5), 0x1F);
    run_keys({K_PGDN, K_ESC}); // the change is still offered at the next move
    EXPECT_EQ(times_asked(save_question), 1);
}

TEST_F(Dialogs, ANameLongerThanALineOfDialogIsReadWholeWithItsEndInView) {
    open_file(pattern_bytes(0x300));
    // 187 characters: once cut at 127, the name named another file, or none.
    std::string deep = dir.path + "/" + std::string(60, 'a');
    std::string deeper = deep + "/" + std::string(60, 'b');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(deeper.c_str(), 0700), 0);
    // The padding brings the path to exactly 187 characters whatever the temporary directory is
    // called, provided that directory's own path has at most 60; beyond that the unsigned count
    // would wrap.
    std::string long_path = deeper + "/" + std::string(187 - deeper.size() - 1 - 4, 'c') + ".bin";
    ASSERT_EQ(long_path.size(), 187u);
    // dir.file takes a name relative to the directory, so the directory's path and the slash after
    // it are cut off.
    dir.file(long_path.substr(dir.path.size() + 1), pattern_bytes(0x42, 3));
    reply(K_F5, long_path);
    EXPECT_STREQ(ed.file.path, long_path.c_str());
    EXPECT_EQ(ed.file.size, 0x42u);
    // While it was typed, rows 22 and 23 showed the line's end, from column 20 of row 22.
    const ShownScreen& typing = shown_screens()[shown_screens().size() - 2];
    // Row 22 offers 60 cells and row 23 another 79, together 139, so the text in view starts at
    // character 187 - 139 = 48.
    std::string shown = typing.row_text(22).substr(20) + typing.row_text(23).substr(0, 79);
    EXPECT_EQ(shown, long_path.substr(187 - 139));
}

// The name is longer than the path buffer. It must be refused outright, since a shortened name
// could open some other file, and the editor must stay on the old file with the cursor on its
// first byte.
TEST_F(Dialogs, ANameLongerThanAPathMayBeIsRefusedAndNothingIsOpened) {
    open_file(pattern_bytes(0x300));
    reply(K_F5, std::string(path_capacity + 10, 'n'));
    EXPECT_EQ(prompt_row().substr(0, 38), "Name too long: at most 4095 characters");
    EXPECT_STREQ(ed.file.path, path.c_str());
    EXPECT_EQ(ed.screen.hw_col, 13);
    EXPECT_EQ(ed.screen.hw_row, 2);
}
