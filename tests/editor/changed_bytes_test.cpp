// A byte typed over shows marked in both panes until its window is saved or the
// change declined; the rest of the screen keeps its attributes.

#include "editor_harness.h"
#include "editor_state.h"
#include "pane_geometry.h"
#include "screen_draw.h"

#include <gtest/gtest.h>

namespace {

struct Display {
    bool monochrome;
    uint8_t normal, changed;
};

const Display displays[] = {{false, 0x1F, 0x1E}, {true, 0x70, 0x78}};

// The attributes of window byte i as the last screen showed them: both hex digits, the
// blank behind them, and the character.
struct ByteAttrs {
    uint8_t high, low, blank, character;
};

ByteAttrs shown_attrs(int i) {
    const ShownScreen& s = last_shown();
    auto attr = [&](int col) {
        return s.cells[(first_pane_row + i / 16) * row_bytes + col * 2 + 1];
    };
    return {attr(hex_high_col(i % 16)), attr(hex_high_col(i % 16) + 1),
            attr(hex_high_col(i % 16) + 2), attr(ascii_col(i % 16))};
}

void expect_marked(int i, const Display& d, bool marked) {
    uint8_t want = marked ? d.changed : d.normal;
    ByteAttrs a = shown_attrs(i);
    EXPECT_EQ(a.high, want) << "byte " << i;
    EXPECT_EQ(a.low, want) << "byte " << i;
    EXPECT_EQ(a.character, want) << "byte " << i;
    EXPECT_EQ(a.blank, d.normal) << "byte " << i; // only the byte's own cells
}

class ChangedBytes : public EditorTest {};

} // namespace

TEST_F(ChangedBytes, ShowMarkedUntilSavedOrDeclined) {
    struct Case {
        const char* name;
        uint16_t answer; // to the save question PgDn brings up
    } cases[] = {{"saved", K_ENTER}, {"declined", K_ESC}};
    for (const Display& d : displays)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (d.monochrome ? ", monochrome" : ", colour"));
            reset_harness(d.monochrome);
            TempDir dir;
            open_in_editor(dir.file("f.bin", pattern_bytes(0x300)));
            run_keys({});
            for (int i : {0, 1, 17}) expect_marked(i, d, false); // nothing marked at start
            run_keys({'4', '1', K_TAB, K_DOWN, 'z'}); // byte 0 in hex, byte 17 as a character
            expect_marked(0, d, true);
            expect_marked(1, d, false);
            expect_marked(17, d, true);
            run_keys({K_PGDN, c.answer, K_PGUP});
            for (int i : {0, 1, 17}) expect_marked(i, d, false);
        }
}

TEST_F(ChangedBytes, ATypedBackByteKeepsItsMark) {
    open_file(std::vector<uint8_t>(0x100, 0x41));
    run_keys({K_TAB, 'B', K_LEFT, 'A'}); // changed, then typed back to what the file holds
    expect_marked(0, displays[0], true);
    EXPECT_EQ(ed.window.bytes[0], 0x41);
}

TEST_F(ChangedBytes, InAFileThatMayOnlyBeReadStayMarkedUntilTheWindowChanges) {
    open_read_only(pattern_bytes(0x300));
    run_keys({'7'});
    expect_marked(0, displays[0], true);
    run_keys({K_PGDN, K_PGUP}); // no question: the change is simply dropped
    expect_marked(0, displays[0], false);
}
