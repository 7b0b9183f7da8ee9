// The name in the status row, made from the path.

#include "cp437_terminal.h"
#include "editor_harness.h"
#include "editor_state.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(DisplayName, IsTheUpperCasedBaseNamePaddedOrCutToTwelve) {
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/work/data.bin", "DATA.BIN    "},
        {"x", "X           "},
        {"sub/dir/name.ext", "NAME.EXT    "},
        {"exactly12.ab", "EXACTLY12.AB"},
        {"a-much-longer-name.bin", "A-MUCH-LONGE"},
        {"Mixed_Case-1.Txt", "MIXED_CASE-1"},
        {"dir/", "            "},
        {"wei\xc3\x9f.txt", "WEI\xE1.TXT    "}, // UTF-8 sharp s shows as its CP437 glyph
        {"caf\xc3\xa9", "CAF\x82        "},     // e acute; only a to z change case
        {"bad\xff.bin", "BAD?.BIN    "},        // not UTF-8
        {"snow\xe2\x98\x83", "SNOW?       "},   // a character CP437 lacks
        {"x\xe0\x81\x81y", "X???Y       "},     // an overlong A: no character
        {"x\xf0\x80\x81\x81y", "X????Y      "}, // the same in four bytes
        {"x\xed\xa0\x80y", "X???Y       "},     // a surrogate: no character
    };
    for (const Case& c : cases) {
        reset_harness();
        strcpy(ed.file.path, c.path);
        make_display_name();
        EXPECT_STREQ(ed.file.display_name, c.shown) << c.path;
    }
}

TEST(DisplayName, TakesTheBytesAsTheyAreOutsideUtf8Locales) {
    reset_harness();
    cp437_utf8_locale = false;
    strcpy(ed.file.path, "/tmp/na\xefve");
    make_display_name();
    EXPECT_STREQ(ed.file.display_name, "NA\xEFVE       ");
}
