// Key codes, the keyboard buffer, and line input with echo.

#include "editor_harness.h"
#include "editor_state.h"
#include "key_input.h"
#include "reply_rules.h"
#include "text_screen.h"

#include <cstring>
#include <gtest/gtest.h>

class KeyInput : public ::testing::Test {
  protected:
    // Every test starts from a reset harness with the cursor at column 0 of row 22. The echo test
    // depends on this: it reads its text from the start of row 22 and expects Enter to move to row
    // 23.
    void SetUp() override {
        reset_harness();
        fill_rows(0, 24, 7);
        set_cursor(0, 22);
    }
};

TEST_F(KeyInput, ExtendedKeysGiveZeroThenTheirScanCode) {
    press({K_F1, 'a', K_PGDN, K_ENTER});
    // Four keys give six codes: F1 and PgDn each take two reads, 0 and then the scan code, while
    // 'a' and Enter take one. A caller that reads 0 must read again, or the scan code is taken for
    // a character.
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0x3B);
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 0x51);
    EXPECT_EQ(read_key(), 13);
}

TEST_F(KeyInput, PeekLeavesTheKeyAndDiscardTakesIt) {
    EXPECT_EQ(peek_key(), 0); // nothing typed yet
    press({K_F2, 'x'});
    wait_for_key();
    // Peeking gives the whole key in one value, where read_key would split it into 0 and a scan
    // code. discard_key also takes both halves at once, so the next read gives 'x' and not the
    // rest of F2.
    EXPECT_EQ(peek_key(), K_F2);
    EXPECT_EQ(peek_key(), K_F2);
    discard_key();
    EXPECT_EQ(read_key(), 'x');
}

TEST_F(KeyInput, ConfirmationWaitsForEnterOrEscAndIgnoresTheRest) {
    // One queue serves both calls: the first skips four keys and stops at Enter, leaving Backspace
    // for the second to skip before Esc.
    press({'y', K_F1, K_DOWN, ' ', K_ENTER, K_BS, K_ESC});
    EXPECT_TRUE(read_confirmation());
    EXPECT_EQ(ed.keys.last, 13);
    EXPECT_FALSE(read_confirmation());
    EXPECT_EQ(ed.keys.last, 27);
}

TEST_F(KeyInput, CancellableInputEndsOnEnterOrEscAndKeepsAnyOtherKey) {
    press({K_ESC});
    EXPECT_TRUE(input_cancelled());
    EXPECT_EQ(ed.keys.last, 27);
    press({K_ENTER});
    EXPECT_TRUE(input_cancelled());
    press({'f', K_ENTER});
    EXPECT_FALSE(input_cancelled());
    EXPECT_EQ(ed.keys.last, 'f');
    char word[16];
    EXPECT_EQ(read_token(word, sizeof word), 1u); // the kept key is the reply's first character
    EXPECT_STREQ(word, "f");
}

TEST_F(KeyInput, LineInputEchoesAtTheCursorAndTakesBackWithBackspace) {
    con_puts("Name: ");
    press_text("ab");
    // Backspace removes the 'b', so "ab" and then "cd" leave "acd", three characters in columns 6
    // to 8 after the prompt.
    press({K_BS});
    press_text("cd");
    press({K_ENTER});
    char word[16];
    EXPECT_EQ(read_token(word, sizeof word), 3u);
    EXPECT_STREQ(word, "acd");
    EXPECT_EQ(row_text(22).substr(0, 10), "Name: acd ");
    EXPECT_EQ(ed.screen.hw_row, 23); // Enter starts the next line
    EXPECT_EQ(ed.screen.hw_col, 0);
}

TEST_F(KeyInput, ReadTokenTakesTheFirstWordAndDropsTheRestOfTheLine) {
    struct Case {
        const char* typed;
        size_t cap;
        const char* word;
    } cases[] = {
        {"  name.bin", 16, "name.bin"},
        {"41, 42", 16, "41,"},
        {"first second", 16, "first"},
        {"abcdefghijklmnop", 8, "abcdefg"}, // cut to the caller's buffer
        {"   ", 16, ""},                    // no word at all
        {"\x82t\xe9", 16, "\x82t\xe9"},     // CP437 characters are bytes of the word
    };
    for (const Case& c : cases) {
        press_text(c.typed);
        press({K_ENTER});
        char word[16];
        // The capacity counts the terminating zero, so 8 keeps seven characters. No case may have
        // a capacity above the 16 bytes of word.
        size_t n = read_token(word, c.cap);
        EXPECT_STREQ(word, c.word) << c.typed;
        EXPECT_EQ(n, strlen(c.word));
        EXPECT_EQ(keys_left(), 0u) << c.typed; // nothing is left over for later
    }
}

TEST_F(KeyInput, ReadTokenIgnoresControlAndExtendedKeysAndEscAbandonsTheLine) {
    // Left does not move the insertion point and Tab does not end the word, so 'b' simply follows
    // 'a'.
    press({'a', 1, K_F3, K_LEFT, K_TAB, 'b', K_ENTER});
    char word[16];
    EXPECT_EQ(read_token(word, sizeof word), 2u);
    EXPECT_STREQ(word, "ab");
    press({'x', 'y', K_ESC});
    EXPECT_EQ(read_token(word, sizeof word), 0u);
    EXPECT_STREQ(word, "");
}

TEST_F(KeyInput, ALineHoldsAtMost127Characters) {
    // The buffer of 200 could hold all 140 characters, so the 127 returned comes from the line's
    // own limit; the last 13 are dropped.
    press_text(std::string(140, '7'));
    press({K_ENTER});
    char word[200];
    EXPECT_EQ(read_token(word, sizeof word), 127u);
}

TEST(HexNumber, ParsesLikeAHexadecimalReply) {
    struct Case {
        const char* text;
        bool found;
        uint64_t value;
    } cases[] = {
        {"0", true, 0},
        {"10", true, 0x10},
        {"1f", true, 0x1F},
        {"0x1F", true, 0x1F},
        {"0X1f", true, 0x1F},
        {"+20", true, 0x20},
        {"-1", true, UINT64_MAX},
        {"1000010", true, 0x1000010},
        {"12zz", true, 0x12},
        {"  7", true, 7},
        {"0x", true, 0},
        {"FFFFFFFFFFFFFFFF", true, UINT64_MAX},
        {"10000000000000000", true, UINT64_MAX}, // past 64 bits
        {"zz", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"x1", false, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a failed parse that writes to its output is noticed. "-1"
        // wraps to the largest value, and a number past 64 bits stops there too.
        uint64_t value = 0xABCD;
        EXPECT_EQ(parse_hex_number(c.text, &value), c.found) << c.text;
        EXPECT_EQ(value, c.found ? c.value : 0xABCD) << c.text;
    }
}

TEST_F(KeyInput, ReadHexLongLeavesTheValueAloneWithoutANumber) {
    uint64_t value = 99;
    press_text("zz");
    press({K_ENTER});
    EXPECT_FALSE(read_hex_long(&value));
    EXPECT_EQ(value, 99u);
    // Only the first word counts: "1A0" is read as hexadecimal, 416, and "junk" is ignored.
    press_text("1A0 junk");
    press({K_ENTER});
    EXPECT_TRUE(read_hex_long(&value));
    EXPECT_EQ(value, 0x1A0u);
}

// The word the dialogs and the start-up prompt take from a line.
TEST(FirstWord, IsTheTextBeforeTheFirstBlankAfterLeadingBlanksCutToTheBuffer) {
    struct Case {
        const char* line;
        size_t cap;
        const char* word;
    } cases[] = {
        {"name.bin", 16, "name.bin"},
        {"   name.bin  rest", 16, "name.bin"},
        {"41, 42", 16, "41,"},
        {"", 16, ""},
        {"    ", 16, ""},
        {"abcdefghij", 5, "abcd"},
        {"abc", 1, ""},
        {"tab\there", 16, "tab\there"}, // only blanks end it
        {"\x82t\xe9 x", 16, "\x82t\xe9"},
    };
    for (const Case& c : cases) {
        char word[16];
        // The length returned is that of the cut word: "abcdefghij" with capacity 5 gives 4, and
        // capacity 1 leaves room for the terminator alone.
        EXPECT_EQ(first_word(c.line, word, c.cap), strlen(c.word)) << c.line;
        EXPECT_STREQ(word, c.word) << c.line;
    }
}
