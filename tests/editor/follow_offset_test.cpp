// Alt-G on the editor's screen: the number under the cursor, read in the width and byte
// order of the number view on show (u32 LE with the inspector off), taken as a file offset
// and followed; the save question only when the window changes; an offset past the end
// refused with the offset named and nothing moved.

#include "editor_harness.h"
#include "editor_state.h"
#include "pane_geometry.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t K_ALT_G = extended_key(scan_alt_g), K_ALT_O = extended_key(scan_alt_o),
                   K_ALT_I = extended_key(scan_alt_i);

class FollowOffset : public EditorTest {
  protected:
    static uint64_t cursor_offset() {
        return ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    }
    // A file of 0x2000 bytes with the bytes given at offset.
    void open_with(uint64_t offset, std::vector<uint8_t> value) {
        std::vector<uint8_t> bytes = counting_bytes(0x2000);
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<long>(offset));
        open_file(bytes);
    }
};

TEST_F(FollowOffset, LandsOnTheByteTheValueNamesInEachWidthAndOrder) {
    struct Case {
        int f4_presses; // the view on show: 0 off, 1 the 16-bit LE, 3 the 64-bit LE, 5 the 16-bit
                        // BE
        std::vector<uint8_t> value;
        uint64_t lands_on;
    } cases[] = {
        {0, {0x34, 0x12, 0x00, 0x00}, 0x1234},                         // u32 LE
        {5, {0x01, 0x80}, 0x180},                                      // u16 BE
        {3, {0x07, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x1F07}, // u64 LE
        {4, {0x10, 0x00, 0x00, 0x00}, 0x10},                           // the floats: u32 LE
        {6, {0x00, 0x00, 0x0A, 0xBC}, 0xABC},                          // u32 BE
    };
    for (const Case& c : cases) {
        reset_harness();
        open_with(0x20, c.value);
        for (int i = 0; i < c.f4_presses; ++i) run_keys({K_F4});
        go_to_byte(0x20);
        run_keys({K_ALT_G});
        EXPECT_EQ(cursor_offset(), c.lands_on) << "after " << c.f4_presses << " F4";
        EXPECT_EQ(ed.window.offset, c.lands_on & ~uint64_t{0xFF});
    }
}

TEST_F(FollowOffset, AsksTheSaveQuestionOnlyWhenTheWindowChanges) {
    open_with(0x20, {0x40, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00});
    go_to_byte(0x23);
    run_keys({'0', '0'});       // a change in the window, and the cursor on 0x24
    run_keys({K_ALT_G, K_ESC}); // to 0x1100: another window, after the question
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(cursor_offset(), 0x1100u);
    go_to_byte(0x1F);
    run_keys({'4', '0'}); // a change, and the cursor on 0x20
    run_keys({K_ALT_G});  // to 0x40: the same window, no question, the change kept
    EXPECT_EQ(cursor_offset(), 0x40u);
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(ed.window.dirty, 1);
}

TEST_F(FollowOffset, AnOffsetPastTheEndIsRefusedWithTheOffsetNamedAndNothingMoves) {
    open_with(0x20, {0x00, 0x20, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12});
    struct Case {
        uint64_t at;
        const char* message;
    } cases[] = {
        {0x20, "Offset 2000h (u32 LE) is past the end (size 2000h)"},
        {0x24, "Offset 12345678h (u32 LE) is past the end (size 2000h)"},
        {0x1FFE, "No u32 LE at the cursor: the file ends first"},
    };
    for (const Case& c : cases) {
        go_to_byte(c.at);
        run_keys({K_ALT_G});
        EXPECT_EQ(last_shown().row_text(22).substr(0, strlen(c.message)), c.message);
        EXPECT_EQ(cursor_offset(), c.at);
    }
}

TEST_F(FollowOffset, IsAJumpTheWayBackKnows) {
    open_with(0x20, {0x34, 0x12, 0x00, 0x00});
    go_to_byte(0x20);
    run_keys({K_ALT_G});
    EXPECT_EQ(cursor_offset(), 0x1234u);
    run_keys({K_ALT_O}); // back to the number followed
    EXPECT_EQ(cursor_offset(), 0x20u);
    run_keys({K_ALT_I});
    EXPECT_EQ(cursor_offset(), 0x1234u);
}

} // namespace
