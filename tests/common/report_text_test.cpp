// Names as the messages outside the screen show them, and the report of lost write-backs.

#include "report_text.h"

#include <gtest/gtest.h>

// The flag says whether the name is to be read as UTF-8. When it is set, a well-formed sequence
// for a printable character passes through unchanged, and a broken one is escaped byte by byte;
// when it is clear, even a valid é becomes \xC3\xA9. A backslash stays single, so an escape in the
// output cannot be told from the same text in a name.
TEST(ShownName, ControlBytesAndBytesThatAreNoCharacterShowAsEscapes) {
    // A literal is split after \x9b where "2J" follows, because a hex escape takes in each hex
    // digit after it and would swallow the 2.
    struct Case {
        std::string name;
        bool utf8;
        std::string shown;
    } cases[] = {
        {"plain.bin", true, "plain.bin"},
        {"a b~c\\d", false, "a b~c\\d"},
        {"esc\x1b[2Jcleared", true, "esc\\x1B[2Jcleared"},
        {"bell\x07tab\tnl\ncr\r", true, "bell\\x07tab\\x09nl\\x0Acr\\x0D"},
        {"del\x7f", true, "del\\x7F"},
        {"caf\xc3\xa9.bin", true, "caf\xc3\xa9.bin"},    // é
        {"caf\xc3\xa9.bin", false, "caf\\xC3\\xA9.bin"}, // not a character here
        {"c1\xc2\x9b"
         "2J",
         true, "c1\\xC2\\x9B2J"}, // U+009B, the 8-bit CSI
        {"raw\x9b"
         "2J",
         true, "raw\\x9B2J"}, // not UTF-8 at all
        {"raw\x9b"
         "2J",
         false, "raw\\x9B2J"},
        {"nbsp\xc2\xa0", true, "nbsp\xc2\xa0"},   // U+00A0 is printable
        {"cut\xe2\x82", true, "cut\\xE2\\x82"},   // a sequence cut short
        {"over\xc0\xaf", true, "over\\xC0\\xAF"}, // overlong
        {"surrogate\xed\xa0\x80", true, "surrogate\\xED\\xA0\\x80"},
        {"euro\xe2\x82\xac", true, "euro\xe2\x82\xac"},
        {"emoji\xf0\x9f\x98\x80", true, "emoji\xf0\x9f\x98\x80"},
        {"past\xf4\x90\x80\x80", true, "past\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_name(c.name.c_str(), c.utf8), c.shown) << c.name << " " << c.utf8;
}

// The last argument counts the lost windows including the one named, so the tail reports one less.
TEST(LostWrites, OneLineNamesTheFileTheWindowAndTheReason) {
    EXPECT_EQ(lost_writes_line("data.bin", 0x1F00, "Input/output error", 1),
              "quillmor: data.bin: the changes to the window at offset 0x1F00 were not written: "
              "Input/output error\n");
    // This offset needs more than 32 bits, so a narrowed one would show as 0x40000000.
    EXPECT_EQ(lost_writes_line("d", 0x140000000, "the file was removed", 2),
              "quillmor: d: the changes to the window at offset 0x140000000 were not written: "
              "the file was removed; 1 more window was not written either\n");
    EXPECT_EQ(lost_writes_line("d", 0, "x", 5),
              "quillmor: d: the changes to the window at offset 0x0 were not written: x; 4 more "
              "windows were not written either\n");
}
