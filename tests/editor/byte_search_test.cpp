// The search: the typed hex list, the scan against a plain reference, and what the
// user sees of it.

#include "editor_harness.h"
#include "editor_state.h"
#include "exact_scan.h"
#include "find.h"
#include "reply_rules.h"
#include "scan_progress.h"
#include "search_run.h"
#include "sector_window.h"
#include "text_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

static std::vector<uint8_t> parsed(const char* text) {
    uint8_t out[80];
    size_t n = parse_byte_list(text, out, sizeof out);
    return std::vector<uint8_t>(out, out + n);
}

TEST(ByteList, EachPieceGivesOneByte) {
    struct Case {
        const char* typed;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"41,42,43", {0x41, 0x42, 0x43}},
        {"141", {0x41}},
        {"41,,42", {0x41, 0x00, 0x42}},
        {"41,", {0x41, 0x00}},
        {",41", {0x00, 0x41}},
        {"0x41", {0x41}},
        {"0X4f,0x", {0x4F, 0x00}},
        {"-1", {0xFF}},
        {"-41", {0xBF}},
        {"+7f", {0x7F}},
        {"G1", {0x00}},
        {"1G", {0x01}},
        {"ab,CD,eF", {0xAB, 0xCD, 0xEF}},
        {"123456789", {0xFF}},
        {"-123456789", {0x00}},
        {"FFFFFFFF", {0xFF}},
        {"000000001", {0x01}}, // leading zeros are not significant digits
        {"100000000", {0xFF}},
        {"0d,0a", {0x0D, 0x0A}},
        {"", {0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.typed), c.bytes) << c.typed;
}

TEST(ByteList, SeventyNineCommasGiveEightyZerosAndNoMoreThanTheBufferHolds) {
    EXPECT_EQ(parsed(std::string(79, ',').c_str()), std::vector<uint8_t>(80, 0));
    uint8_t small[3];
    EXPECT_EQ(parse_byte_list("1,2,3,4,5", small, sizeof small), 3u);
    EXPECT_EQ(small[2], 3);
}

TEST(ByteList, NamesThePieceReadAsZeroForWantOfAHexDigit) {
    struct Case {
        const char* typed;
        const char* named; // "" when none
    } cases[] = {
        {"GLIBC", "GLIBC"}, {"41,GLIBC,42", "GLIBC"},
        {"G1", "G1"},       {"1G", ""},
        {"41,,42", ""},     {"41,", ""},
        {",41", ""},        {"-1", ""},
        {"-x", "-x"},       {"0x", "0x"},
        {"0x41", ""},       {"+", "+"},
        {"ab,CD,eF", ""},   {"41,zz,yy", "zz"},
        {"", ""},           {"0xg", "0xg"},
    };
    for (const Case& c : cases) {
        size_t start = 99;
        size_t len = first_piece_without_number(c.typed, &start);
        std::string named = len == 0 ? "" : std::string(c.typed + start, len);
        EXPECT_EQ(named, c.named) << c.typed;
    }
}

TEST(ByteList, TellsWhatItsRulesReadOtherwiseThanTheReplyLooks) {
    struct Case {
        const char* list;
        const char* rest;
        const char* notice;
    } cases[] = {
        {"41,42", "", ""},
        {"0x41,-1,+7F", "", ""}, // signs and 0x are the list's own
        {"DEADBEEF", "", "DEADBEEF is one number: byte EF; separate bytes with commas"},
        {"41,1234,42", "", "1234 is one number: byte 34; separate bytes with commas"},
        {"123456789", "", "123456789 is one number: byte FF; separate bytes with commas"},
        {"-0x100", "", "-0x100 is one number: byte 00; separate bytes with commas"},
        {"DE", "AD BE EF", "the list ended at the blank: AD BE EF not searched"},
        {"41,", "42", "the list ended at the blank: 42 not searched"},
        {"DEAD", "BEEF", "DEAD is one number: byte AD; separate bytes with commas"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byte_list_notice(c.list, c.rest, "not searched", 79), c.notice) << c.list;
    std::string long_rest(200, 'x');
    std::string cut = byte_list_notice("41", long_rest.c_str(), "not searched", 79);
    EXPECT_EQ(cut.size(), 79u);
    EXPECT_EQ(cut.rfind("the list ended at the blank: xxx", 0), 0u);
    EXPECT_NE(cut.find("... not searched"), std::string::npos);
}

TEST(SectorReply, TellsTheSectorItWasReadAsWhenTheReplyHeldMoreThanANumber) {
    struct Case {
        const char* reply;
        const char* rest;
        uint64_t sector;
        const char* notice;
    } cases[] = {
        {"10", "", 0x10, ""},
        {"0x10", "", 0x10, ""},
        {"00000000000000000001", "", 1, ""}, // leading zeros hold no bits
        {"1G", "", 1, "read as sector 1h"},
        {"1x", "", 1, "read as sector 1h"},
        {"-1", "", UINT64_MAX, "read as sector FFFFFFFFFFFFFFFFh"},
        {"+2", "", 2, "read as sector 2h"},
        {"12345678901234567", "", UINT64_MAX, "read as sector FFFFFFFFFFFFFFFFh"},
        {"3", "4", 3, "read as sector 3h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sector_reply_notice(c.reply, c.rest, c.sector), c.notice) << c.reply;
}

TEST(ByteList, TellsTheBytesSearchedForAsFarAsTheyFit) {
    const std::vector<uint8_t> bytes = {0x41, 0x00, 0xFF, 0x0D, 0x0A};
    struct Case {
        size_t n, width;
        const char* want;
    } cases[] = {
        {5, 68, "bytes 41 00 FF 0D 0A"},
        {1, 68, "bytes 41"},
        {5, 20, "bytes 41 00 FF 0D 0A"}, // just fits
        {5, 19, "bytes 41 00 FF ..."},
        {5, 13, "bytes 41 ..."},
        {5, 11, "bytes ..."},
        {5, 8, ""},
        {0, 5, "bytes"},
    };
    for (const Case& c : cases) {
        char out[81];
        pattern_bytes_text(bytes.data(), c.n, out, c.width);
        EXPECT_EQ(std::string(out), c.want) << c.width;
        EXPECT_LE(strlen(out), c.width);
    }
    std::vector<uint8_t> eighty(80, 0x77);
    char out[81];
    pattern_bytes_text(eighty.data(), eighty.size(), out, 68);
    std::string want = "bytes";
    for (int i = 0; i < 19; ++i) want += " 77";
    EXPECT_EQ(std::string(out), want + " ..."); // 68 columns: 19 bytes and the dots
}

// The scan as plainly as it can be said: the first start at or after `start` whose
// pattern lies wholly below the end of the file.
static long long reference_find(const std::vector<uint8_t>& file, size_t start,
                                const std::vector<uint8_t>& pattern) {
    if (pattern.empty()) return -1;
    for (size_t at = start; at + pattern.size() <= file.size(); ++at)
        if (std::equal(pattern.begin(), pattern.end(), file.begin() + at))
            return static_cast<long long>(at);
    return -1;
}

// The scan with the widest vector instructions and with the narrower ones, which must
// agree; the widest one's answer.
static long long fast_find(const std::string& path, size_t size, size_t start,
                           const std::vector<uint8_t>& pattern) {
    int fd = open(path.c_str(), O_RDONLY);
    long long found[2];
    for (bool widest : {true, false}) {
        use_search_vector_width(widest);
        uint64_t hit = 0;
        found[widest] = find_in_file(fd, start, size, pattern.data(), pattern.size(), &hit)
                            ? static_cast<long long>(hit)
                            : -1;
    }
    use_search_vector_width(true);
    close(fd);
    EXPECT_EQ(found[true], found[false]) << "the vector widths disagree";
    return found[true];
}

TEST(ScanFile, AgreesWithThePlainScanOnRandomFilesAndPatterns) {
    std::mt19937 rng(20261222);
    TempDir dir;
    for (int round = 0; round < 300; ++round) {
        size_t size = rng() % 3000;
        int alphabet = 1 + static_cast<int>(rng() % 3); // few symbols: partial matches abound
        std::vector<uint8_t> file(size);
        for (auto& b : file) b = static_cast<uint8_t>('a' + rng() % alphabet);
        std::string path = dir.file("r.bin", file);
        for (int q = 0; q < 10; ++q) {
            std::vector<uint8_t> pattern(1 + rng() % 12);
            if (size > 0 && rng() % 2 == 0) { // a piece of the file itself, maybe at its very end
                size_t from = rng() % size;
                pattern.assign(file.begin() + from,
                               file.begin() + std::min(size, from + pattern.size()));
            } else {
                for (auto& b : pattern) b = static_cast<uint8_t>('a' + rng() % alphabet);
            }
            size_t start = size == 0 ? 0 : rng() % (size + 2);
            ASSERT_EQ(fast_find(path, size, start, pattern), reference_find(file, start, pattern))
                << "round " << round << " size " << size << " start " << start << " pattern length "
                << pattern.size();
        }
    }
}

TEST(ScanFile, FindsMatchesAcrossItsLargeReadsAndHidesNoneBehindAFailedOne) {
    const size_t block = search_read_size; // reads begin at k x block for a start below 4 KiB
    TempDir dir;
    struct Case {
        size_t at;    // where the pattern is put
        size_t start; // where the scan starts
    } cases[] = {
        {block - 1, 0}, {block - 5, 0},     {block, 0},         {block + 3, 3},
        {block + 5, 7}, {2 * block - 9, 0}, {2 * block - 1, 0}, {3 * block - 2, 1},
    };
    const std::vector<uint8_t> pattern = {'x', 'y', 'x', 'y', 'z', 'q'};
    for (const Case& c : cases) {
        std::vector<uint8_t> file(3 * block + 64, 'x');
        // A near miss that runs over the read boundary just before the real one.
        std::copy(pattern.begin(), pattern.end() - 1, file.begin() + c.at - 2);
        std::copy(pattern.begin(), pattern.end(), file.begin() + c.at);
        std::string path = dir.file("big.bin", file);
        EXPECT_EQ(fast_find(path, file.size(), c.start, pattern), static_cast<long long>(c.at))
            << c.at;
        EXPECT_EQ(fast_find(path, file.size(), c.start, pattern),
                  reference_find(file, c.start, pattern));
    }
    std::vector<uint8_t> tail(block + 10, 'x');
    std::string path = dir.file("tail.bin", tail);
    EXPECT_EQ(fast_find(path, tail.size(), 0, {'x', 'x', 'y'}), -1);
    EXPECT_EQ(fast_find(path, tail.size(), block + 8, {'x', 'x'}),
              static_cast<long long>(block + 8));
    EXPECT_EQ(fast_find(path, tail.size(), block + 9, {'x', 'x'}), -1); // would end past the file
}

// Patterns of common and repeated bytes, whose every byte but one matches everywhere,
// in files made of those bytes, placed across reads and after starts inside a page.
TEST(ScanFile, PatternsOfCommonAndRepeatedBytesAreFoundWhereverTheyStand) {
    const size_t block = search_read_size;
    TempDir dir;
    struct Case {
        const char* fill;    // the file repeats this
        const char* pattern; // and holds this once, at each place below
    } cases[] = {
        {"A", "AAAABA"},  {"A", "BAAAAA"},      {"A", "AAAAAB"},        {"AB", "ABABAC"},
        {"AB", "CABABA"}, {"e ", "e e e e e!"}, {"\1", "\1\1\1\2\1\1"},
    };
    const size_t places[] = {0, 1, 4095, block - 3, block + 4090, 2 * block - 1};
    for (const Case& c : cases) {
        const std::string fill = c.fill, pattern_text = c.pattern;
        const std::vector<uint8_t> pattern(pattern_text.begin(), pattern_text.end());
        for (size_t at : places) {
            std::vector<uint8_t> file(2 * block + 512);
            for (size_t i = 0; i < file.size(); ++i) file[i] = fill[i % fill.size()];
            if (at % 100 == 1) file[file.size() / 2] = '\n'; // a line end, as in text
            std::copy(pattern.begin(), pattern.end(), file.begin() + at);
            std::string path = dir.file("common.bin", file);
            for (size_t start : {size_t{0}, size_t{3}, size_t{4097}}) {
                EXPECT_EQ(fast_find(path, file.size(), start, pattern),
                          reference_find(file, start, pattern))
                    << c.pattern << " at " << at << " from " << start;
            }
        }
    }
    std::vector<uint8_t> same(block + 100, 'A'); // a pattern of one byte repeated
    std::string path = dir.file("same.bin", same);
    EXPECT_EQ(fast_find(path, same.size(), 7, {'A', 'A', 'A'}), 7);
    EXPECT_EQ(fast_find(path, same.size(), block + 97, {'A', 'A', 'A'}),
              static_cast<long long>(block + 97));
    EXPECT_EQ(fast_find(path, same.size(), block + 98, {'A', 'A', 'A'}), -1);
}

TEST(ScanFile, TellsAReadErrorFromAMiss) {
    TempDir dir;
    std::string path = dir.file("plain.bin", std::string("abcdef"));
    uint64_t hit = 0;
    int error = -1;
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_FALSE(find_in_file(fd, 0, 6, reinterpret_cast<const uint8_t*>("xy"), 2, &hit, &error));
    EXPECT_EQ(error, 0);
    close(fd);
    int folder = open(dir.path.c_str(), O_RDONLY); // reading a folder fails
    ASSERT_GE(folder, 0);
    EXPECT_FALSE(
        find_in_file(folder, 0, 1000, reinterpret_cast<const uint8_t*>("xy"), 2, &hit, &error));
    EXPECT_EQ(error, EISDIR);
    close(folder);
}

TEST(SearchProgress, ShowsThePositionInHexAndTheShareOfTheFile) {
    struct Case {
        uint64_t pos, size;
        const char* text;
    } cases[] = {
        {0, 100, "Searching... 000000h   0%   Esc stops"},
        {0x1000001, 0x4000000, "Searching... 1000001h  25%   Esc stops"},
        {0x3FFFFFF, 0x4000000, "Searching... 3FFFFFFh  99%   Esc stops"},
        {0x4000000, 0x4000000, "Searching... 4000000h 100%   Esc stops"},
        {0x123456789AB, 0x20000000000, "Searching... 123456789ABh  56%   Esc stops"},
    };
    for (const Case& c : cases) {
        char text[80];
        search_progress_text(c.pos, c.size, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ScanFile, NeverLooksPastTheSizeTheFileHadWhenOpened) {
    TempDir dir;
    std::vector<uint8_t> file = {'a', 'b', 'c', 'd', 'e', 'f'};
    std::string path = dir.file("grown.bin", file);
    EXPECT_EQ(fast_find(path, 4, 0, {'d', 'e'}), -1);
    EXPECT_EQ(fast_find(path, 5, 0, {'d', 'e'}), 3);
}

class Search : public EditorTest {
  protected:
    // F2 with a typed reply, then whatever keys follow.
    void find(const std::string& reply, std::initializer_list<uint16_t> then = {}) {
        press({K_F2});
        press_text(reply);
        press({K_ENTER});
        press(then);
        run_keys({});
    }
    std::string message() const { return last_shown().cells_text(22, 0, 12); }
    uint64_t cursor_offset() const {
        return ed.window.offset +
               (ed.cursor.pane == 'h' ? (ed.screen.hw_col - 12) / 3 : ed.screen.hw_col - 63) +
               16 * (ed.screen.hw_row - 2);
    }
};

TEST_F(Search, AHexListSearchTellsTheBytesItReadAndAWordThatIsNoNumber) {
    std::vector<uint8_t> bytes(0x300, '.');
    memcpy(&bytes[0x40], "GLIBC", 5);
    bytes[0x7] = 0;
    open_file(bytes);
    run_keys({K_F4}); // the inspector gives its row to the hint, and comes back later
    find("GLIBC");    // read as 00, by the list's rules
    EXPECT_EQ(last_shown().row_text(22), "Found.      bytes 00" + std::string(60, ' '));
    const std::string hint = "GLIBC is not hex: text is searched from the character pane (Tab)";
    EXPECT_EQ(last_shown().row_text(23), hint + std::string(80 - hint.size(), ' '));
    EXPECT_EQ(cursor_offset(), 7u);
    find("41,,42");
    EXPECT_EQ(last_shown().row_text(22), "Not found.  bytes 41 00 42" + std::string(54, ' '));
    EXPECT_EQ(last_shown().row_text(23).substr(0, 8), "@000007h"); // no hint: the inspector
    run_keys({K_TAB});
    find("GLIBC"); // the character pane: the text itself, and no echo
    EXPECT_EQ(last_shown().row_text(22), "Found.      " + std::string(68, ' '));
    EXPECT_EQ(cursor_offset(), 0x40u);
    run_keys({K_TAB, K_F3}); // F3 tells only the outcome
    EXPECT_EQ(last_shown().row_text(22), "Not found.  " + std::string(68, ' '));
    // A long word is cut to fit beside the hint; the bytes are as many as fit.
    find(std::string(30, 'w') + "," + std::string(40, '1'));
    EXPECT_EQ(last_shown().row_text(22), "Not found.  bytes 00 FF" + std::string(57, ' '));
    EXPECT_EQ(last_shown().row_text(23), std::string(21, 'w') + " is not hex: text is searched "
                                                                "from the character pane (Tab)");
}

TEST_F(Search, AListReadOtherwiseThanItLooksSaysSoBesideTheOutcome) {
    std::vector<uint8_t> bytes(0x300, '.');
    bytes[0x20] = 0xDE, bytes[0x21] = 0xAD, bytes[0x22] = 0xBE, bytes[0x23] = 0xEF;
    bytes[0x80] = 0xEF;
    open_file(bytes);
    auto row = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
    find("DE AD BE EF"); // as xxd prints bytes: a blank ends the list
    EXPECT_EQ(last_shown().row_text(22), row("Found.      bytes DE"));
    EXPECT_EQ(last_shown().row_text(23), row("the list ended at the blank: AD BE EF not searched"));
    run_keys({K_HOME});
    find("DEADBEEF"); // as hexedit takes it: one number, its low byte
    EXPECT_EQ(last_shown().row_text(22), row("Found.      bytes EF"));
    EXPECT_EQ(last_shown().row_text(23),
              row("DEADBEEF is one number: byte EF; separate bytes with commas"));
    EXPECT_EQ(cursor_offset(), 0x23u);
    find("DE,AD,BE,EF"); // as the list means it: nothing to tell
    EXPECT_EQ(last_shown().row_text(23), std::string(80, ' '));
}

TEST_F(Search, AFoundMatchIsMarkedInBothPanesUntilTheNextKey) {
    for (bool mono : {false, true}) {
        reset_harness(mono);
        std::vector<uint8_t> bytes(0x300, '.');
        memcpy(&bytes[0x21], "ABC", 3);
        memcpy(&bytes[0xFE], "xyz", 3); // runs into the next sector
        open_file(bytes);
        const uint8_t normal = mono ? attr_mono : attr_colour;
        const uint8_t found = mono ? attr_found_mono : attr_found_colour;
        find("41,42,43");
        const ShownScreen hit = last_shown();
        auto attr = [](const ShownScreen& s, int col, int row) {
            return s.cells[row * 160 + col * 2 + 1];
        };
        for (int i = 0; i < 5; ++i) { // bytes 0x20 to 0x24 of row 4
            uint8_t want = i >= 1 && i <= 3 ? found : normal;
            EXPECT_EQ(attr(hit, 13 + 3 * i, 4), want) << i;
            EXPECT_EQ(attr(hit, 14 + 3 * i, 4), want) << i;
            EXPECT_EQ(attr(hit, 15 + 3 * i, 4), normal) << i; // the blank between
            EXPECT_EQ(attr(hit, 63 + i, 4), want) << i;
        }
        run_keys({K_RIGHT});
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(attr(last_shown(), 16, 4), normal);
            EXPECT_EQ(attr(last_shown(), 63 + i, 4), normal);
        }
        find("78,79,7a"); // the part in this window is marked; the next key ends it
        EXPECT_EQ(attr(last_shown(), 13 + 3 * 14, 17), found);
        EXPECT_EQ(attr(last_shown(), 63 + 15, 17), found);
        run_keys({K_PGDN});
        EXPECT_EQ(attr(last_shown(), 13, 2), normal);
        EXPECT_EQ(attr(last_shown(), 63, 2), normal);
    }
}

TEST_F(Search, OverlappingOccurrencesAreFoundOneAfterTheOther) {
    open_file({0x00, 0x41, 0x41, 0x41});
    find("41,41");
    EXPECT_EQ(message(), "Found.      ");
    EXPECT_EQ(cursor_offset(), 1u);
    EXPECT_EQ(ed.screen.hw_col, 16); // the hit's first digit
    run_keys({K_F3});
    EXPECT_EQ(cursor_offset(), 2u);
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(cursor_offset(), 2u); // back on the editing cell
    EXPECT_TRUE(last_shown().block);
}

TEST_F(Search, StartsAfterTheCursorsByteAndNeverWraps) {
    std::vector<uint8_t> bytes(0x300, '.');
    bytes[0] = 'K', bytes[0x50] = 'K';
    open_file(bytes);
    find("4B");
    EXPECT_EQ(cursor_offset(), 0x50u); // not the one under the cursor at 0
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
    run_keys({K_RIGHT}); // the low digit of byte 0x50 searches from 0x51 too
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
}

TEST_F(Search, AHitInAnotherSectorMovesTheWindowAndTheCursorInEitherPane) {
    std::vector<uint8_t> bytes = pattern_bytes(0x400);
    const uint8_t marker[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(marker, marker + 4, bytes.begin() + 0x2FE); // across a sector boundary
    open_file(bytes);
    find("de,ad,be,ef");
    EXPECT_EQ(ed.window.offset, 0x200u);
    EXPECT_EQ(ed.screen.hw_col, 13 + 3 * 14);
    EXPECT_EQ(ed.screen.hw_row, 17);
    EXPECT_EQ(last_shown().cells_text(2, 3, 6), "000200");
    run_keys({K_PGUP, K_PGUP, K_TAB, K_F3}); // the same bytes, shown in the character pane
    EXPECT_EQ(ed.window.offset, 0x200u);
    EXPECT_EQ(ed.screen.hw_col, 63 + 14);
    EXPECT_EQ(ed.cursor.pane, 'a');
}

TEST_F(Search, TextIsMatchedExactlyAndInItsCase) {
    std::string text = "abc Abd abc Abc";
    open_file(std::vector<uint8_t>(text.begin(), text.end()));
    run_keys({K_TAB});
    find("Abc");
    EXPECT_EQ(cursor_offset(), 12u);
    EXPECT_EQ(ed.screen.hw_col, 63 + 12);
    EXPECT_EQ(ed.search.len, 3);
}

TEST_F(Search, APatternMayEndOnTheLastByteButNotPastIt) {
    open_file({1, 2, 3, 4, 5});
    find("4,5");
    EXPECT_EQ(cursor_offset(), 3u);
    set_cursor(13, 2);
    find("4,5,6");
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(cursor_offset(), 0u);
    set_cursor(13 + 3 * 4, 2); // on the last byte: nothing is after it
    find("5");
    EXPECT_EQ(message(), "Not found.  ");
}

TEST_F(Search, RepeatingBeforeAnyPatternFindsNothing) {
    open_file(pattern_bytes(100));
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(ed.screen.hw_col, 13);
    EXPECT_EQ(ed.screen.hw_row, 2);
}

TEST_F(Search, ShowsWhatItIsDoingAndAsksForTheChangedWindowFirst) {
    std::vector<uint8_t> bytes = pattern_bytes(0x300);
    bytes[0x250] = 0x77, bytes[0x251] = 0x78;
    bytes[0x10] = 0x77, bytes[0x11] = 0x78; // before the cursor: not found
    open_file(bytes);
    set_cursor(22, 3); // byte 0x13
    type_over(0, 0);
    find("77,78", {K_ENTER}); // the save question comes after the reply
    const auto& screens = shown_screens();
    ASSERT_GE(screens.size(), 3u);
    EXPECT_EQ(screens[screens.size() - 2].row_text(22).rfind(save_question, 0), 0u);
    EXPECT_EQ(refreshed_screens().back().cells_text(22, 0, 12), "Searching...");
    EXPECT_EQ(cursor_offset(), 0x250u);
    std::vector<uint8_t> expected = bytes;
    expected[0] = 0;
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(Search, AMissReloadsTheWindowSoADroppedChangeIsGone) {
    open_file(pattern_bytes(0x100));
    set_cursor(40, 9);
    uint8_t old = ed.window.bytes[0x79];
    type_over(0x79, old ^ 0xFF);
    find("0,1,2,3,4,5,6,7,8,9", {K_ESC});
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(ed.window.bytes[0x79], old);
    EXPECT_EQ(ed.screen.hw_col, 40);
    EXPECT_EQ(ed.screen.hw_row, 9);
}

TEST_F(Search, CancellingKeepsThePatternAndTheRestOfALineNeverLeaks) {
    std::vector<uint8_t> bytes(0x100, 0x11);
    bytes[0x40] = 0x41, bytes[0x41] = 0x00, bytes[0x80] = 0x41, bytes[0x81] = 0x42;
    open_file(bytes);
    find("41, 42"); // ends at the blank: the pattern is 41 00
    EXPECT_EQ(cursor_offset(), 0x40u);
    EXPECT_EQ(ed.search.len, 2);
    EXPECT_EQ(ed.window.dirty, 0); // the "42" was not typed into the file
    for (uint16_t cancel : {K_ESC, K_ENTER}) {
        run_keys({K_F2, cancel});
        EXPECT_EQ(last_shown().row_text(22), std::string(80, ' '));
        EXPECT_EQ(cursor_offset(), 0x40u);
        EXPECT_TRUE(last_shown().block);
    }
    run_keys({K_F2, 'x', K_ESC}); // abandoned after a key: no search either
    EXPECT_EQ(ed.search.len, 2);
    run_keys({K_TAB, K_F2, 'z', K_BS, K_ESC});
    EXPECT_EQ(ed.search.pattern[0], 0x41);
}

TEST_F(Search, AWordLongerThanThePatternBufferIsCut) {
    std::string text = std::string(100, 'w');
    open_file(std::vector<uint8_t>(text.begin(), text.end()));
    run_keys({K_TAB});
    find(std::string(120, 'w'));
    EXPECT_EQ(ed.search.len, 79);
    EXPECT_EQ(cursor_offset(), 1u);
    run_keys({K_TAB});
    find(std::string(100, ','));
    EXPECT_EQ(ed.search.len, 80);
}

TEST_F(Search, ReachesBytesPastFourGiB) {
    make_file({});
    const uint64_t marker_at = 0x100000000ull + 0x1234;
    {
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, "\xCA\xFE", 2, static_cast<off_t>(marker_at)), 2);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(marker_at + 0x300)), 0);
        close(fd);
    }
    open_in_editor(path);
    move_window(0xFFFFFF00ull); // a little before the marker, so as not to read 4 GiB of holes
    find("ca,fe");
    EXPECT_EQ(ed.window.offset, 0x100001200ull);
    EXPECT_EQ(cursor_offset(), marker_at);
    EXPECT_EQ(last_shown().cells_text(2, 1, 10), " 100001200"); // shown whole
}

// A search through a large file of holes that counts as long from its first step on.
class LongSearch : public Search {
  protected:
    uint64_t quiet_before = search_quiet_ns;
    void SetUp() override {
        Search::SetUp();
        search_quiet_ns = 0;
        make_file({});
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(ftruncate(fd, 64 << 20), 0); // four steps of the search
        close(fd);
        open_in_editor(path);
        set_cursor(22, 3); // byte 0x13
    }
    void TearDown() override { search_quiet_ns = quiet_before; }
};

TEST_F(LongSearch, ShowsHowFarItHasComeOnRow22) {
    find("41,42");
    const std::string progress = "Searching... 1000014h  25%   Esc stops"; // one step done
    bool progress_shown = false;
    for (const ShownScreen& screen : refreshed_screens())
        progress_shown = progress_shown ||
                         screen.row_text(22) == progress + std::string(80 - progress.size(), ' ');
    EXPECT_TRUE(progress_shown);
    // None of the progress left over: the outcome, and the bytes searched for.
    EXPECT_EQ(last_shown().row_text(22), "Not found.  bytes 41 42" + std::string(57, ' '));
    EXPECT_EQ(cursor_offset(), 0x13u);
}

TEST_F(LongSearch, EscStopsItWhereItWasAndOtherKeysAreDropped) {
    type_over(0, ed.window.bytes[0] ^ 1); // a change, dropped at the save question
    press_while_busy({'x', ext_key(0x3D), K_ESC});
    find("41,42", {K_ESC});
    EXPECT_EQ(last_shown().row_text(22), "Search stopped." + std::string(65, ' '));
    EXPECT_EQ(ed.window.offset, 0u);
    EXPECT_EQ(ed.screen.hw_col, 22);
    EXPECT_EQ(ed.screen.hw_row, 3);
    EXPECT_TRUE(last_shown().block);
    EXPECT_EQ(ed.window.dirty, 0); // neither the x nor F3 reached the editor
    EXPECT_EQ(ed.window.bytes[0], 0);
    EXPECT_EQ(keys_left(), 0u);
    run_keys({K_RIGHT});
    EXPECT_EQ(ed.screen.hw_col, 23);
}

TEST_F(LongSearch, KeysOtherThanEscLetItRunToItsEnd) {
    press_while_busy({'x', K_ENTER});
    find("41,42");
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(ed.window.dirty, 0);
}

// A search of a file large enough to be split over threads: Esc stops it both ways, and
// else it ends as a search on one thread would.
class SplitLongSearch : public Search {
  protected:
    uint64_t quiet_before = search_quiet_ns;
    static constexpr uint64_t size = 2 * split_from;
    void SetUp() override {
        Search::SetUp();
        search_quiet_ns = 0;
        make_file({});
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
        ASSERT_EQ(pwrite(fd, "AB", 2, static_cast<off_t>(size - split_piece - 1)), 2);
        close(fd);
        open_in_editor(path);
        set_cursor(22, 3); // byte 0x13
    }
    void TearDown() override { search_quiet_ns = quiet_before; }
};

TEST_F(SplitLongSearch, EscStopsItBothWaysAndElseItFindsWhatOneThreadWould) {
    find("41,42"); // the match across two of the threads' pieces
    EXPECT_EQ(message(), "Found.      ");
    EXPECT_EQ(cursor_offset(), size - split_piece - 1);
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
    move_window(0);
    set_cursor(22, 3);
    press_while_busy({K_ESC});
    run_keys({K_F3});
    EXPECT_EQ(last_shown().row_text(22), "Search stopped." + std::string(65, ' '));
    EXPECT_EQ(cursor_offset(), 0x13u);
    move_window(size - 0x100);
    press_while_busy({K_ESC});
    run_keys({extended_key(scan_shift_f3)});
    EXPECT_EQ(last_shown().row_text(22), "Search stopped." + std::string(65, ' '));
    EXPECT_EQ(cursor_offset(), size - 0x100 + 0x13);
    run_keys({extended_key(scan_shift_f3)});
    EXPECT_EQ(message(), "Found.      ");
    EXPECT_EQ(cursor_offset(), size - split_piece - 1);
}

TEST_F(Search, ShiftF3FindsTheLastMatchBeforeTheCursorAcrossSectorsDownToOffsetZero) {
    const uint16_t shift_f3 = extended_key(scan_shift_f3);
    std::vector<uint8_t> bytes(0x500, '.');
    memcpy(&bytes[0], "KK", 2);
    memcpy(&bytes[0x1FF], "KK", 2); // across a sector boundary
    memcpy(&bytes[0x410], "KK", 2);
    open_file(bytes);
    move_window(0x400);
    set_cursor(13 + 3 * 1, 3); // on byte 0x411, inside the last match
    find("4b,4b");             // forward: nothing after it
    EXPECT_EQ(message(), "Not found.  ");
    run_keys({shift_f3}); // the match at 0x410 starts before the cursor's byte
    EXPECT_EQ(message(), "Found.      ");
    EXPECT_EQ(cursor_offset(), 0x410u);
    run_keys({shift_f3});
    EXPECT_EQ(ed.window.offset, 0x100u); // the sector of the match's first byte
    EXPECT_EQ(cursor_offset(), 0x1FFu);
    EXPECT_EQ(ed.search.found_offset, 0x1FFu);
    EXPECT_EQ(ed.search.found_len, 2);
    run_keys({K_TAB, shift_f3}); // the character pane too, and offset 0 is searched
    EXPECT_EQ(cursor_offset(), 0u);
    EXPECT_EQ(ed.screen.hw_col, 63);
    run_keys({shift_f3});
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(cursor_offset(), 0u);
    run_keys({K_F3}); // and forward again from there
    EXPECT_EQ(cursor_offset(), 0x1FFu);
}

TEST_F(Search, AWordAfterATildeMatchesLettersInEitherCaseAndTwoTildesATilde) {
    std::string text = "xx ~Quill QUILLMOR qUiLl ~~";
    open_file(std::vector<uint8_t>(text.begin(), text.end()));
    run_keys({K_TAB});
    find("~quill");
    EXPECT_EQ(cursor_offset(), 4u);
    EXPECT_EQ(ed.search.len, 5);
    run_keys({K_F3}); // the repeat keeps the case free
    EXPECT_EQ(cursor_offset(), 10u);
    run_keys({K_F3});
    EXPECT_EQ(cursor_offset(), 19u);
    run_keys({extended_key(scan_shift_f3)}); // and so does the way back
    EXPECT_EQ(cursor_offset(), 10u);
    set_cursor(63, 2);
    find("~~Q"); // a tilde, and the letter in its case
    EXPECT_EQ(cursor_offset(), 3u);
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
    find("~~"); // the tilde itself
    EXPECT_EQ(cursor_offset(), 25u);
    set_cursor(63, 2);
    find("quill"); // without a tilde, in its case
    EXPECT_EQ(message(), "Not found.  ");
    run_keys({K_TAB});
    find("51"); // a hex list is matched as it is, whatever came before
    EXPECT_EQ(cursor_offset(), 4u);
    run_keys({K_F3});
    EXPECT_EQ(cursor_offset(), 10u);
    run_keys({K_F3});
    EXPECT_EQ(message(), "Not found.  ");
}

TEST_F(LongSearch, BackwardItShowsHowFarItHasComeAndEscStopsIt) {
    move_window(0x3FFFF00);
    find("41,42", {extended_key(scan_shift_f3)});
    const std::string progress = "Searching... 2FFFF13h  74%   Esc stops"; // one step done
    bool progress_shown = false;
    for (const ShownScreen& screen : refreshed_screens())
        progress_shown = progress_shown ||
                         screen.row_text(22) == progress + std::string(80 - progress.size(), ' ');
    EXPECT_TRUE(progress_shown);
    EXPECT_EQ(message(), "Not found.  ");
    EXPECT_EQ(cursor_offset(), 0x3FFFF13u);
    press_while_busy({K_ESC});
    run_keys({extended_key(scan_shift_f3)});
    EXPECT_EQ(last_shown().row_text(22), "Search stopped." + std::string(65, ' '));
    EXPECT_EQ(cursor_offset(), 0x3FFFF13u);
}
