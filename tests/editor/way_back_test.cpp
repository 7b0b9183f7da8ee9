// The way back: every jump notes where the cursor was, Alt-O goes back through those
// places and Alt-I forward again, each to its byte and its pane, the save question first
// when the window changes; arrows, paging and typing are no jumps.

#include "editor_harness.h"
#include "editor_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t K_ALT_O = extended_key(scan_alt_o), K_ALT_I = extended_key(scan_alt_i),
                   K_SHIFT_F3 = extended_key(scan_shift_f3), K_F8 = extended_key(scan_f8),
                   K_F9 = extended_key(scan_f9), K_SHIFT_F9 = extended_key(scan_shift_f9),
                   K_CLICK = extended_key(scan_click);

// The cursor's byte and pane, as the screen shows them.
struct Place {
    uint64_t offset;
    char pane;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << std::hex << p.offset << p.pane;
}

class WayBack : public EditorTest {
  protected:
    Place place() const {
        const ShownScreen& s = last_shown();
        const bool hex = s.col < 63;
        uint64_t in_row = hex ? (s.col - 12) / 3 : s.col - 63;
        return {ed.window.offset + in_row + 16 * (s.row - 2), hex ? 'h' : 'a'};
    }
    // F1 with a reply: @offset puts the cursor on that byte.
    void go_to(uint64_t offset) {
        char reply[32];
        snprintf(reply, sizeof reply, "@%llX", static_cast<unsigned long long>(offset));
        press({K_F1});
        press_text(reply);
        run_keys({K_ENTER});
    }
    void click_at(int col, int row) {
        ed.keys.click_col = static_cast<uint8_t>(col);
        ed.keys.click_row = static_cast<uint8_t>(row);
        run_keys({K_CLICK});
    }
};

} // namespace

TEST_F(WayBack, AltOWalksBackToEachPlaceAJumpLeftAndAltIForwardAgain) {
    open_file(counting_bytes(0x1000));
    go_to(0x234);        // from 0
    run_keys({K_END});   // from 234h
    run_keys({K_HOME});  // from FFFh
    click_at(63 + 5, 2); // from 0, to byte 5 in the character pane
    ASSERT_EQ(place(), (Place{5, 'a'}));
    struct Step {
        uint16_t key;
        Place to;
    } steps[] = {
        {K_ALT_O, {0, 'h'}},     {K_ALT_O, {0xFFF, 'h'}}, {K_ALT_O, {0x234, 'h'}},
        {K_ALT_O, {0, 'h'}},     {K_ALT_O, {0, 'h'}}, // the oldest place: nothing more
        {K_ALT_I, {0x234, 'h'}}, {K_ALT_I, {0xFFF, 'h'}}, {K_ALT_I, {0, 'h'}},
        {K_ALT_I, {5, 'a'}}, // where the walk began
        {K_ALT_I, {5, 'a'}}, // the newest: nothing more
        {K_ALT_O, {0, 'h'}},
    };
    for (const Step& s : steps) {
        run_keys({s.key});
        EXPECT_EQ(place(), s.to) << (s.key == K_ALT_O ? "Alt-O" : "Alt-I");
    }
}

TEST_F(WayBack, EveryKindOfJumpIsNotedAndNoOtherMove) {
    struct Case {
        const char* what;
        std::vector<uint16_t> jump;
        Place to;
    } cases[] = {
        {"F1", {K_F1, '@', '3', '4', '5', K_ENTER}, {0x345, 'h'}},
        {"F1, a sector", {K_F1, '2', K_ENTER}, {0x210, 'h'}},
        {"F2", {K_F2, '4', '1', K_ENTER}, {0x141, 'h'}},
        {"F3", {K_F3}, {0x141, 'h'}},
        {"Shift-F3", {K_SHIFT_F3}, {0x41, 'h'}},
        {"End", {K_END}, {0x3FF, 'h'}},
        {"Home", {K_HOME}, {0, 'h'}},
    };
    open_file(counting_bytes(0x400));
    go_to(0x110);
    run_keys({K_F2, '4', '1', K_ENTER}); // a pattern for F3 and Shift-F3: 41h at 141h
    for (const Case& c : cases) {
        go_to(0x110);
        const Place from = place();
        press_keys(c.jump);
        run_keys({});
        EXPECT_EQ(place(), c.to) << c.what;
        run_keys({K_ALT_O});
        EXPECT_EQ(place(), from) << c.what;
    }
    // Arrows, paging and typing move without a note: Alt-O goes to the last jump's start.
    go_to(0x20);
    run_keys({K_RIGHT, K_DOWN, K_PGDN, K_TAB, 'x', K_PGUP, K_ENTER, K_LEFT});
    run_keys({K_ALT_O});
    EXPECT_EQ(place(), (Place{0x110, 'h'}));
}

TEST_F(WayBack, F9AndShiftF9AreJumps) {
    std::vector<uint8_t> bytes(0x300, '.'), others = bytes;
    others[0x180] = '#';
    open_file(bytes);
    std::string other = dir.file("other.bin", others);
    press({K_F8});
    press_text(other);
    run_keys({K_ENTER});
    run_keys({K_F9});
    EXPECT_EQ(place(), (Place{0x180, 'h'}));
    run_keys({K_ALT_O});
    EXPECT_EQ(place(), (Place{0, 'h'}));
    run_keys({K_END, K_SHIFT_F9}); // from 2FFh, and End's own from 0
    EXPECT_EQ(place(), (Place{0x180, 'h'}));
    run_keys({K_ALT_O});
    EXPECT_EQ(place(), (Place{0x2FF, 'h'}));
}

TEST_F(WayBack, TheSaveQuestionComesFirstWhenTheWindowChanges) {
    open_file(counting_bytes(0x400));
    go_to(0x310);
    run_keys({'A', 'B'}); // 310h typed over, not saved; the cursor on 311h
    click_at(13, 4);      // 320h, in the same window
    run_keys({K_ALT_O});  // back to 311h, in the window: no question
    EXPECT_EQ(place(), (Place{0x311, 'h'}));
    EXPECT_EQ(times_asked(save_question), 0);
    run_keys({K_ALT_O, K_ENTER}); // back to 0: the window changes, the question first
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(place(), (Place{0, 'h'}));
    EXPECT_EQ(read_file(path)[0x310], 0xAB); // saved
    run_keys({K_ALT_I});                     // nothing to save: no question
    EXPECT_EQ(place(), (Place{0x311, 'h'}));
    run_keys({'C', 'D', K_ALT_O, K_ESC}); // typed again, then declined
    EXPECT_EQ(place(), (Place{0, 'h'}));
    EXPECT_EQ(read_file(path)[0x311], 0x11); // not saved
    EXPECT_EQ(times_asked(save_question), 2);
}

TEST_F(WayBack, ANewJumpAfterGoingBackDropsThePlacesAhead) {
    open_file(counting_bytes(0x1000));
    go_to(0x100);
    go_to(0x200);
    go_to(0x300);
    run_keys({K_ALT_O, K_ALT_O}); // at 100h
    ASSERT_EQ(place(), (Place{0x100, 'h'}));
    go_to(0x800);
    run_keys({K_ALT_I}); // nothing ahead any more
    EXPECT_EQ(place(), (Place{0x800, 'h'}));
    run_keys({K_ALT_O});
    EXPECT_EQ(place(), (Place{0x100, 'h'}));
    run_keys({K_ALT_O});
    EXPECT_EQ(place(), (Place{0, 'h'}));
}

TEST_F(WayBack, KeepsMoreThanAHundredPlaces) {
    open_file(counting_bytes(0x10000));
    const int jumps = 120;
    for (int i = 1; i <= jumps; ++i) go_to(0x100 * i + i);
    for (int i = jumps - 1; i >= 0; --i) {
        run_keys({K_ALT_O});
        ASSERT_EQ(place(), (Place{static_cast<uint64_t>(0x100 * i + i), 'h'})) << i;
    }
    run_keys({K_ALT_O}); // the oldest: nothing more
    EXPECT_EQ(place(), (Place{0, 'h'}));
    for (int i = 1; i <= jumps; ++i) run_keys({K_ALT_I});
    EXPECT_EQ(place(), (Place{0x100 * jumps + jumps, 'h'}));
}

TEST_F(WayBack, AnotherFileStartsWithNoPlaces) {
    open_file(counting_bytes(0x400));
    go_to(0x300);
    std::string other = dir.file("other.bin", counting_bytes(0x400));
    press({K_F5});
    press_text(other);
    run_keys({K_ENTER});
    run_keys({K_RIGHT, K_ALT_O});
    EXPECT_EQ(place(), (Place{0, 'h'})); // the digit moved over stays: no jump was made
    EXPECT_EQ(last_shown().col, 14);
}
