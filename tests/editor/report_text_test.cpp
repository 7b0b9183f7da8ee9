// Names as the messages outside the screen show them, and the report of lost write-backs.

#include "report_text.h"

#include <gtest/gtest.h>

// Feeds tables of inputs to two functions that build message text and compares each returned
// string whole, with no file or screen behind it. The first replaces what a terminal could act on
// or not show. The second turns a name, an offset, a reason and a count into one line that ends in
// a newline. The tests share no state, so they can run in either order.
TEST(ShownName, ControlCharactersShowAsQuestionMarksOnATerminalOnly) {
    struct Case {
        std::string name;
        bool to_terminal, utf8;
        // One '?' stands for each control character and for each byte that belongs to no
        // character: U+009B is two bytes but one '?', while the cut sequence e2 82 gives two.
        // Without UTF-8 the two bytes of é give two as well.
        std::string shown;
    } cases[] = {
        {"plain.bin", true, true, "plain.bin"},
        {"a b~c", true, false, "a b~c"},
        {"esc\x1b[2Jcleared", true, true, "esc?[2Jcleared"},
        {"bell\x07tab\tnl\ncr\r", true, true, "bell?tab?nl?cr?"},
        {"del\x7f", true, true, "del?"},
        {"esc\x1b[2Jcleared", false, true, "esc\x1b[2Jcleared"}, // redirected: as given
        {"caf\xc3\xa9.bin", true, true, "caf\xc3\xa9.bin"},      // é
        {"caf\xc3\xa9.bin", true, false, "caf??.bin"},           // not a character here
        {"c1\xc2\x9b"
         "2J",
         true, true, "c1?2J"}, // U+009B, the 8-bit CSI
        {"raw\x9b"
         "2J",
         true, true, "raw?2J"}, // not UTF-8 at all
        {"raw\x9b"
         "2J",
         true, false, "raw?2J"},
        {"nbsp\xc2\xa0", true, true, "nbsp\xc2\xa0"}, // U+00A0 is printable
        {"cut\xe2\x82", true, true, "cut??"},         // a sequence cut short
        {"over\xc0\xaf", true, true, "over??"},       // overlong
        {"surrogate\xed\xa0\x80", true, true, "surrogate???"},
        {"euro\xe2\x82\xac", true, true, "euro\xe2\x82\xac"},
        {"emoji\xf0\x9f\x98\x80", true, true, "emoji\xf0\x9f\x98\x80"},
        {"past\xf4\x90\x80\x80", true, true, "past????"}, // beyond U+10FFFF
        {"", true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_name(c.name.c_str(), c.to_terminal, c.utf8), c.shown)
            << c.name << " " << c.to_terminal << c.utf8;
}

TEST(LostWrites, OneLineNamesTheFileTheWindowAndTheReason) {
    EXPECT_EQ(lost_writes_line("data.bin", 0x1F00, "Input/output error", 1),
              "quillmor: data.bin: the changes to the window at offset 0x1F00 were not written: "
              "Input/output error\n");
    EXPECT_EQ(lost_writes_line("d", 0x140000000, "the file was removed", 2),
              "quillmor: d: the changes to the window at offset 0x140000000 were not written: "
              "the file was removed; 1 more window was not written either\n");
    // The count includes the window that is named, so 5 gives "4 more"; 2 takes the singular, and
    // 1 leaves the clause out.
    EXPECT_EQ(lost_writes_line("d", 0, "x", 5),
              "quillmor: d: the changes to the window at offset 0x0 were not written: x; 4 more "
              "windows were not written either\n");
}
