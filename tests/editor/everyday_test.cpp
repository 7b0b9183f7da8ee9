// What users of other editors reach for: offsets as people say them (F1 "@+", "@-",
// "@#"), bookmarks (Alt-K, Alt-J), a phrase to find in the character pane, and the
// search that goes round the file when F3 is pressed again after "Not found.".

#include "editor_harness.h"
#include "editor_state.h"
#include "pane_geometry.h"
#include "sector_window.h"
#include "text_screen.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint16_t K_ALT_K = extended_key(scan_alt_k), K_ALT_J = extended_key(scan_alt_j),
                   K_SHIFT_F3 = extended_key(scan_shift_f3), K_ALT_O = extended_key(scan_alt_o);

// Fills the text out to the full 80 columns, so a comparison also fails on anything left over from
// an earlier, longer message. The text must not be longer than 80: the unsigned subtraction would
// wrap and the string constructor would throw.
std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

class Everyday : public EditorTest {
  protected:
    // Answers a prompt: the key that opens it, the text, then Enter.
    static void reply(uint16_t key, const std::string& text) {
        press({key});
        press_text(text);
        run_keys({K_ENTER});
    }
    // Row 22 holds the editor's message and row 23 the inspector's line or a search's notice, both
    // read from the last screen shown.
    static std::string row(int r) { return last_shown().row_text(r); }
    // The file offset of the cursor's byte, as the screen shows it.
    static uint64_t cursor_byte() { return ed.window.offset + cursor_place().index; }
    // Moves by typing "@" and the hex offset at the F1 prompt, as a user would. It therefore
    // counts as another key between two searches and ends any pending round search. The buffer
    // holds "@", up to 16 digits and the terminator.
    static void go_to(uint64_t offset) {
        char text[24];
        snprintf(text, sizeof text, "@%llX", static_cast<unsigned long long>(offset));
        reply(K_F1, text);
    }
};

// The start is 573h in a file of 8B50h (35664) bytes. Numbers after "@+" and "@-" are hex, with or
// without 0x: 573h + 8Dh = 600h, and 573h + 85DCh = 8B4Fh, the last byte. A sum too large for 64
// bits is told by its two terms, while a decimal number too large is held at FFFFFFFFFFFFFFFFh and
// refused as past the end.
TEST_F(Everyday, OffsetsFromTheCursorAndInDecimalGoToTheirByteOrSayWhyNot) {
    struct Case {
        const char* typed;
        uint64_t byte; // where the cursor goes; 0x573 where it was: refused
        const char* message;
    } cases[] = {
        {"@+10", 0x583, ""},
        {"@+0x8D", 0x600, ""},
        {"@-10", 0x563, ""},
        {"@-573", 0, ""},
        {"@+0", 0x573, ""},
        {"@#4660", 4660, ""},
        {"@#0", 0, ""},
        {"@#35663", 35663, ""}, // the file's last byte
        {"@+85DC", 0x8B4F, ""}, // the last byte
        {"@+85DD", 0x573, "Offset 8B50h is past the end (size 8B50h)"},
        {"@+FFFFFFFFFFFFFFFF", 0x573,
         "Offset 573h + FFFFFFFFFFFFFFFFh is past the end (size 8B50h)"},
        {"@-574", 0x573, "Offset 573h - 574h is before the start"},
        {"@#35664", 0x573, "Offset 8B50h is past the end (size 8B50h)"},
        {"@#99999999999999999999999", 0x573,
         "Offset FFFFFFFFFFFFFFFFh is past the end (size 8B50h)"},
        {"@+", 0x573, "Not a hex number: @+"},
        {"@-zz", 0x573, "Not a hex number: @-zz"},
        {"@+-5", 0x573, "Not a hex number: @+-5"},
        {"@#", 0x573, "Not a decimal number: @#"},
        {"@#x12", 0x573, "Not a decimal number: @#x12"},
        {"@#-5", 0x573, "Not a decimal number: @#-5"},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x8B50));
        go_to(0x573);
        reply(K_F1, c.typed);
        // cursor_byte() is a sum of window offset and index, so where the cursor should stay at
        // 573h the window is checked on its own too.
        if (c.byte == 0x573) {
            EXPECT_EQ(ed.window.offset, 0x500u) << c.typed;
        }
        EXPECT_EQ(cursor_byte(), c.byte) << c.typed;
        // An accepted offset has an empty message here, which means the whole row must be blank.
        EXPECT_EQ(row(22), padded(c.message)) << c.typed;
    }
}

TEST_F(Everyday, TheInspectorsDecimalOffsetGoesBackToItsByte) {
    open_file(pattern_bytes(0x3000));
    go_to(0x1F3);
    run_keys({K_F4});
    std::string shown = row(23);
    // The test must stop here if the row differs: the substr below counts on finding "= " with
    // three digits after it.
    ASSERT_TRUE(shown.starts_with("@0001F3h = 499")) << shown;
    // Goes elsewhere first, so that coming back to 1F3h can only be the work of the typed decimal
    // offset.
    go_to(0x2ABC);
    reply(K_F1, "@#" + shown.substr(shown.find("= ") + 2, 3));
    EXPECT_EQ(cursor_byte(), 0x1F3u);
    EXPECT_TRUE(row(23).starts_with("@0001F3h = 499"));
}

// A file of dots with two spellings of one phrase in different windows, and a lone word.
std::vector<uint8_t> phrase_file() {
    std::vector<uint8_t> bytes(0x3000, '.');
    // Copies without a bounds check, so the text must fit before the end of the 3000h bytes.
    auto put = [&](size_t at, const std::string& text) {
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(at));
    };
    put(0x120, "Hello World");
    // A window holds 100h bytes, so "hell" ends the one at 100h and "o world" begins the one at
    // 200h. A search that looked at one window at a time would miss it.
    put(0x1FC, "hello world"); // across two windows
    put(0x2800, "hello");
    return bytes;
}

// Without "~" case counts, so "hello world" passes over the capitals at 120h and stops at 1FCh;
// with it, 120h is the first match. The blank and the capital in "o W" count too: it matches from
// the fifth letter of "Hello World", at 124h. A quoted phrase that was searched has its bytes
// echoed as typed, while a single word gets a plain "Found.".
TEST_F(Everyday, APhraseInQuotesIsSearchedWholeWithOrWithoutCase) {
    struct Case {
        const char* typed;
        uint64_t byte; // where the cursor goes; 0 where it was
        const char* message;
        const char* notice; // row 23
    } cases[] = {
        {"\"hello world\"", 0x1FC, "Found.      bytes 68 65 6C 6C 6F 20 77 6F 72 6C 64", ""},
        {"~\"hello world\"", 0x120, "Found.      bytes 68 65 6C 6C 6F 20 77 6F 72 6C 64", ""},
        {"  \"hello world\"  ", 0x1FC, "Found.      bytes 68 65 6C 6C 6F 20 77 6F 72 6C 64", ""},
        {"\"o W\"", 0x124, "Found.      bytes 6F 20 57", ""},
        {"\"hello xyz\"", 0, "Not found.  bytes 68 65 6C 6C 6F 20 78 79 7A", ""},
        {"\"\"", 0, "An empty phrase: type the text between the quotes", ""},
        {"~\"\"", 0, "An empty phrase: type the text between the quotes", ""},
        {"\"hello world", 0, "The phrase's closing quote is missing: type \"text with blanks\"",
         ""},
        {"\"", 0, "The phrase's closing quote is missing: type \"text with blanks\"", ""},
        {"\"a\" b", 0, "The phrase's closing quote is missing: type \"text with blanks\"", ""},
        // Any other reply is its first word, and row 23 tells what was not searched.
        {"~hello xyz", 0x120, "Found.",
         "the word ended at the blank: xyz not searched; a phrase goes in quotes"},
        {"hello   big world", 0x1FC, "Found.",
         "the word ended at the blank: big world not searched; a phrase goes in quotes"},
        {"hello", 0x1FC, "Found.", ""},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(phrase_file());
        // Moves to the character pane, where F2 takes text; the tests that type DE,AD leave this
        // out and search for bytes.
        run_keys({K_TAB});
        reply(K_F2, c.typed);
        EXPECT_EQ(cursor_byte(), c.byte) << c.typed;
        EXPECT_EQ(row(22), padded(c.message)) << c.typed;
        EXPECT_EQ(row(23), padded(c.notice)) << c.typed;
    }
}

// F3 after the refusal must still look for "hello" and go on from 1FCh to 2800h. Had the empty
// phrase replaced the pattern, there would be nothing left to repeat.
TEST_F(Everyday, ARefusedPhraseKeepsTheLastPattern) {
    open_file(phrase_file());
    run_keys({K_TAB});
    reply(K_F2, "hello");
    EXPECT_EQ(cursor_byte(), 0x1FCu);
    reply(K_F2, "\"\"");
    run_keys({K_F3});
    EXPECT_EQ(cursor_byte(), 0x2800u);
    EXPECT_EQ(row(22), padded("Found."));
}

TEST_F(Everyday, F3RightAfterNotFoundSearchesFromTheStartUpToTheCursor) {
    std::vector<uint8_t> bytes(0x3000, 0);
    bytes[0x100] = 0xDE, bytes[0x101] = 0xAD;
    bytes[0x2300] = 0xDE, bytes[0x2301] = 0xAD;
    open_file(bytes);
    // Beyond both matches, so the forward search from here fails and the next F3 has to go round.
    go_to(0x2400);
    reply(K_F2, "DE,AD");
    // The first search echoes its bytes after the message, so just the start of the row is
    // compared; a repeat by F3 shows the message alone.
    EXPECT_EQ(row(22).substr(0, 12), "Not found.  ");
    EXPECT_EQ(cursor_byte(), 0x2400u);
    run_keys({K_F3});
    EXPECT_EQ(cursor_byte(), 0x100u);
    EXPECT_EQ(row(22), padded("Found."));
    EXPECT_EQ(row(23), padded("from the start"));
    run_keys({K_F3}); // after a hit the search goes on from the cursor as ever
    EXPECT_EQ(cursor_byte(), 0x2300u);
    EXPECT_EQ(row(23), padded(""));
    run_keys({K_F3});
    EXPECT_EQ(row(22), padded("Not found."));
    // Right moves from the high to the low digit of the same byte, yet it is enough to cancel the
    // round. This F3 is a plain search from 2300h and fails, which in turn lets the F3 below go
    // round.
    run_keys({K_RIGHT, K_F3}); // another key between: no round
    EXPECT_EQ(row(22), padded("Not found."));
    EXPECT_EQ(row(23), padded(""));
    EXPECT_EQ(cursor_byte(), 0x2300u); // on the low digit of its byte
    run_keys({K_F3});
    EXPECT_EQ(cursor_byte(), 0x100u);
    EXPECT_EQ(row(23), padded("from the start"));
}

TEST_F(Everyday, ShiftF3RightAfterNotFoundSearchesFromTheEndDownToTheCursor) {
    std::vector<uint8_t> bytes(0x3000, 0);
    bytes[0x100] = 0xDE, bytes[0x101] = 0xAD;
    bytes[0x2300] = 0xDE, bytes[0x2301] = 0xAD;
    open_file(bytes);
    // This sets the pattern; where it lands does not matter, since the cursor is moved to 50h,
    // before both matches.
    reply(K_F2, "DE,AD");
    go_to(0x50);
    run_keys({K_SHIFT_F3});
    EXPECT_EQ(row(22), padded("Not found."));
    run_keys({K_F3}); // the other way round: a plain search
    EXPECT_EQ(cursor_byte(), 0x100u);
    EXPECT_EQ(row(23), padded(""));
    // The hit at 100h moved the cursor, so it goes back to 50h. The first Shift-F3 then fails
    // again and the second goes round from the end, meeting 2300h before 100h.
    go_to(0x50);
    run_keys({K_SHIFT_F3, K_SHIFT_F3});
    EXPECT_EQ(cursor_byte(), 0x2300u);
    EXPECT_EQ(row(22), padded("Found."));
    EXPECT_EQ(row(23), padded("from the end"));
}

// A plain search leaves out a match that starts on the cursor's byte, so with the cursor at 1000h
// the only match is not found. The round has to take that byte in, or a match in plain sight would
// be reported as missing.
TEST_F(Everyday, TheRoundSearchReachesTheMatchOnTheCursorsOwnByteBothWays) {
    std::vector<uint8_t> bytes(0x3000, 0);
    bytes[0x1000] = 0xDE, bytes[0x1001] = 0xAD, bytes[0x1002] = 0xBE;
    open_file(bytes);
    go_to(0x1000);
    reply(K_F2, "DE,AD,BE");
    EXPECT_EQ(row(22).substr(0, 12), "Not found.  ");
    run_keys({K_F3});
    EXPECT_EQ(cursor_byte(), 0x1000u);
    EXPECT_EQ(row(22), padded("Found."));
    EXPECT_EQ(row(23), padded("from the start"));
    go_to(0x1001); // inside the match: it starts before the cursor's byte, ends after it
    // The first F3 fails and the second goes round. The match covers 1000h to 1002h, so a round
    // that stopped reading at the cursor's byte, 1001h, would see just its first two bytes and
    // miss it.
    run_keys({K_F3, K_F3});
    EXPECT_EQ(cursor_byte(), 0x1000u);
    EXPECT_EQ(row(23), padded("from the start"));
    // The cursor is now on 1000h: searching down from there fails, and the round from the end must
    // come down as far as the cursor's own byte.
    run_keys({K_SHIFT_F3, K_SHIFT_F3});
    EXPECT_EQ(cursor_byte(), 0x1000u);
    EXPECT_EQ(row(22), padded("Found."));
    EXPECT_EQ(row(23), padded("from the end"));
}

TEST_F(Everyday, TheRoundSearchThatFindsNothingSaysNotFoundAndWhereItLooked) {
    open_file(std::vector<uint8_t>(0x3000, 0));
    go_to(0x1234);
    reply(K_F2, "DE,AD");
    run_keys({K_F3});
    EXPECT_EQ(row(22), padded("Not found."));
    EXPECT_EQ(row(23), padded("from the start"));
    EXPECT_EQ(cursor_byte(), 0x1234u);
    // The failure before this was a forward one, so the first Shift-F3 is a plain search and it
    // takes a second to go round from the end.
    run_keys({K_SHIFT_F3, K_SHIFT_F3});
    EXPECT_EQ(row(22), padded("Not found."));
    EXPECT_EQ(row(23), padded("from the end"));
}

TEST_F(Everyday, BookmarksGoBackToTheirBytesAcrossWindowsWithTheSaveQuestion) {
    open_file(pattern_bytes(0x5000));
    go_to(0x1F3);
    run_keys({K_ALT_K, 'a'});
    EXPECT_EQ(row(22), padded("Bookmark a set at 0001F3h."));
    go_to(0x4321);
    run_keys({K_ALT_K, 'Q'}); // either case
    EXPECT_EQ(row(22), padded("Bookmark q set at 004321h."));
    run_keys({K_ALT_J, 'a'});
    EXPECT_EQ(cursor_byte(), 0x1F3u);
    EXPECT_EQ(ed.window.offset, 0x100u);
    run_keys({'7'}); // a byte typed over: the jump to another window asks first
    // Enter answers the save question with yes, and the jump then goes on to q.
    run_keys({K_ALT_J, 'q', K_ENTER});
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(cursor_byte(), 0x4321u);
    // The typed 7 replaced the high digit alone, so that half of the byte is compared, in the file
    // on disk.
    EXPECT_EQ(read_file(path)[0x1F3] >> 4, 7);
    run_keys({K_ALT_J, 'a'});
    EXPECT_EQ(cursor_byte(), 0x1F3u);
    // The change was saved, so leaving the window again asks nothing and the count stays at 1.
    EXPECT_EQ(times_asked(save_question), 1);
    run_keys({K_ALT_O}); // a jump to a bookmark is one the way back knows
    EXPECT_EQ(cursor_byte(), 0x4321u);
}

TEST_F(Everyday, ABookmarkThatIsNotThereOrIsNoLetterIsTold) {
    struct Case {
        // Keys pressed after going to 10h. The last case first moves past the end of the 2F0h
        // bytes, where there is no byte to mark.
        std::vector<uint16_t> keys;
        const char* message;
    } cases[] = {
        {{K_ALT_J, 'b'}, "No Bookmark b: Alt-K b sets it."},
        {{K_ALT_J, '5'}, "Bookmarks are the letters a to z."},
        {{K_ALT_K, '5'}, "Bookmarks are the letters a to z."},
        {{K_ALT_J, '?'}, "No Bookmarks: Alt-K and a letter sets one."},
        {{K_ALT_K, K_ESC}, ""},
        {{K_ALT_J, K_ESC}, ""},
        {{K_PGDN, K_PGDN, K_END, K_RIGHT, K_RIGHT, K_ALT_K, 'c'},
         "Past the end of the File: no Bookmark set."},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x2F0));
        go_to(0x10);
        press_keys(c.keys);
        run_keys({});
        EXPECT_EQ(row(22), padded(c.message)) << c.message;
        // The case that pages down moves the cursor by its own keys; the others must leave it at
        // 10h.
        EXPECT_EQ(cursor_byte(), c.keys[0] == K_PGDN ? cursor_byte() : 0x10u);
    }
}

TEST_F(Everyday, BookmarksBelongToTheFileAndOutliveASwitchToAnother) {
    open_file(pattern_bytes(0x3000));
    // make_file puts the new file's name in path, so the first name is kept before the call. The
    // editor still has the first file open until F5, which is why 2345h can be reached though the
    // second file has just 800h bytes.
    std::string first = path;
    make_file(pattern_bytes(0x800, 7), "other.bin");
    std::string second = path;
    go_to(0x2345);
    run_keys({K_ALT_K, 'm'});
    reply(K_F5, second);
    run_keys({K_ALT_J, 'm'});
    EXPECT_EQ(row(22), padded("No Bookmark m: Alt-K m sets it."));
    go_to(0x7FF);
    run_keys({K_ALT_K, 'm'}); // the other file's own m
    reply(K_F5, first);
    run_keys({K_ALT_J, 'm'});
    EXPECT_EQ(cursor_byte(), 0x2345u);
    reply(K_F5, second);
    run_keys({K_ALT_J, 'm'});
    EXPECT_EQ(cursor_byte(), 0x7FFu);
}

// The marks are set c before a but listed by letter. With all 26 set, an entry takes 9 columns and
// a gap 2: seven fill 75 of row 22's 80 columns, and an eighth would need 86. Row 23 must also
// hold the dots and the count, so it takes five entries and ends at 72; a sixth would make 83.
TEST_F(Everyday, AltJQuestionMarkListsTheBookmarksAsManyAsFitThenTheirCount) {
    open_file(pattern_bytes(0x30000));
    go_to(0x1F3);
    run_keys({K_ALT_K, 'c'});
    go_to(0x20);
    run_keys({K_ALT_K, 'a'});
    run_keys({K_ALT_J, '?'});
    EXPECT_EQ(row(22), padded("a 000020h  c 0001F3h  2 Bookmarks"));
    EXPECT_EQ(row(23), padded(""));
    EXPECT_EQ(cursor_byte(), 0x20u);
    // Gives each letter the offset 10000h plus its character code, so a goes to 10061h. The a and
    // c set earlier are replaced, which keeps the count at 26.
    for (char l = 'a'; l <= 'z'; ++l) {
        go_to(0x10000 + static_cast<uint64_t>(l));
        run_keys({K_ALT_K, static_cast<uint16_t>(l)});
    }
    run_keys({K_ALT_J, '?'});
    EXPECT_EQ(row(22), padded("a 010061h  b 010062h  c 010063h  d 010064h  e 010065h  f 010066h  "
                              "g 010067h"));
    EXPECT_EQ(row(23), padded("h 010068h  i 010069h  j 01006Ah  k 01006Bh  l 01006Ch  ...  "
                              "26 Bookmarks"));
}

} // namespace
