// The inspector row on the editor's screen: off at start, stepped by F4, following the
// cursor and the typed bytes, reading past the window's end but never past the file's,
// and giving way to questions and messages.

#include "editor_harness.h"
#include "editor_state.h"
#include "pane_geometry.h"
#include "screen_draw.h"
#include "text_screen.h"
#include "value_text.h"

#include <gtest/gtest.h>

namespace {

const std::string blank_row(80, ' ');

// text, as the 80-column row shows it.
std::string row_of(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

class Inspector : public EditorTest {};

} // namespace

TEST_F(Inspector, IsOffAtStartAndF4StepsThroughEveryViewAndOffAgain) {
    open_file(counting_bytes(0x300));
    run_keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT}); // byte 2
    const ShownScreen before = last_shown();
    EXPECT_EQ(before.row_text(23), blank_row);
    const std::string views[] = {
        "@000002h = 2  LE  u8 2  s8 2  u16 770  s16 770",
        "@000002h = 2  LE  u32 84148994  s32 84148994",
        "@000002h = 2  LE  u64 650777868590383874  s64 650777868590383874",
        "@000002h = 2  LE  f32 6.2071626e-36  f64 3.7258146895053074e-265",
        "@000002h = 2  BE  u8 2  s8 2  u16 515  s16 515",
        "@000002h = 2  BE  u32 33752069  s32 33752069",
        "@000002h = 2  BE  u64 144964032628459529  s64 144964032628459529",
        "@000002h = 2  BE  f32 9.625514e-38  f64 5.678932010640861e-299",
        "@000002h no template applies (Alt-T applies one)", // the field view
        "@000002h 02 03  add al, byte ptr [bp + di]  x86-16",
    };
    for (const std::string& view : views) {
        run_keys({K_F4});
        EXPECT_EQ(last_shown().row_text(23), row_of(view));
        EXPECT_EQ(attr_at(0, 23), attr_prompt);
        EXPECT_EQ(attr_at(79, 23), attr_prompt);
    }
    run_keys({K_F4});
    EXPECT_EQ(last_shown().cells, before.cells); // off: the screen as it was
    EXPECT_EQ(last_shown().col, before.col);
    EXPECT_EQ(last_shown().row, before.row);
}

TEST_F(Inspector, FollowsTheCursorAndTheTypedBytes) {
    open_file(counting_bytes(0x300));
    run_keys({K_F4});
    run_keys({K_DOWN, K_RIGHT}); // byte 0x10, its low digit
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@000010h = 16  LE  u8 16  s8 16  u16 4368  s16 4368"));
    run_keys({K_LEFT, 'F', 'F'}); // typed over: the cursor moves on to byte 0x11
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@000011h = 17  LE  u8 17  s8 17  u16 4625  s16 4625"));
    run_keys({K_TAB, K_LEFT}); // the same byte in the character pane, now 0xFF
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@000010h = 16  LE  u8 255  s8 -1  u16 4607  s16 4607"));
    run_keys({K_PGDN, K_ESC}); // the change declined: the file's byte again
    run_keys({K_PGUP});
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@000010h = 16  LE  u8 16  s8 16  u16 4368  s16 4368"));
}

TEST_F(Inspector, ReadsPastTheWindowButNotPastTheFile) {
    open_file(counting_bytes(0x108));
    run_keys({K_TAB, K_F4, K_F4, K_F4}); // the 64-bit view, in the character pane
    for (int i = 0; i < 15; ++i) run_keys({K_DOWN, K_RIGHT}); // the window's last byte, 0xFF
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0000FFh = 255  LE  u64 433757350076154111  s64 433757350076154111"));
    for (int i = 1; i < inspector_view_count; ++i)
        run_keys({K_F4}); // around to the 32-bit integers
    EXPECT_EQ(last_shown().row_text(23), row_of("@0000FFh = 255  LE  u32 33620223  s32 33620223"));
    run_keys({K_PGDN}); // the same cell of the last window: past the end
    EXPECT_EQ(last_shown().row_text(23), row_of("@0001FFh = 511  LE"));
    for (int i = 0; i < 15; ++i) run_keys({K_UP});
    for (int i = 0; i < 9; ++i) run_keys({K_LEFT}); // byte 0x106: two left
    EXPECT_EQ(last_shown().row_text(23), row_of("@000106h = 262  LE"));
    for (int i = 1; i < inspector_view_count; ++i) run_keys({K_F4}); // around to the small ones
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@000106h = 262  LE  u8 6  s8 6  u16 1798  s16 1798"));
    run_keys({K_RIGHT, K_RIGHT}); // 0x108, the filler just past the end
    EXPECT_EQ(last_shown().row_text(23), row_of("@000108h = 264  LE"));
}

TEST_F(Inspector, GivesItsRowToQuestionsAndMessagesAndComesBack) {
    open_file(counting_bytes(0x300));
    run_keys({K_F4});
    const std::string shown = last_shown().row_text(23);
    run_keys({K_F1, K_ESC});
    const ShownScreen& asking = shown_screens().end()[-2]; // waiting for the reply
    EXPECT_EQ(asking.cells_text(22, 0, 19), "Enter Offset/100H: ");
    EXPECT_EQ(asking.row_text(23), blank_row);
    EXPECT_EQ(last_shown().row_text(23), shown);
    // Text of something else on the row stays until the row is free again.
    set_cursor(0, 23);
    con_puts("a message of two rows");
    set_cursor(hex_first_col, first_pane_row);
    run_keys({K_RIGHT, K_RIGHT});
    EXPECT_EQ(last_shown().cells_text(23, 0, 21), "a message of two rows");
    for (int i = 0; i < inspector_view_count; ++i) run_keys({K_F4}); // around to off, then on
    EXPECT_EQ(last_shown().cells_text(23, 0, 21), "a message of two rows");
    fill_rows(23, 23, attr_prompt);
    run_keys({K_LEFT});
    EXPECT_EQ(last_shown().row_text(23), shown);
}
