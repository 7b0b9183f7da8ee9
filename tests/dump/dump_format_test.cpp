// The dump's formatters: the header line, one block, and the blocks of any length of
// data, compared byte for byte with text built from the layout.

#include "dump_rows.h"
#include "dump_text.h"
#include "expected_dump.h"
#include "test_files.h"

#include <cstring>
#include <gtest/gtest.h>

// Formats one block into a buffer of exactly the room the formatter asks for, so
// that the sanitizers catch a write past it.
static std::string sector_text(const std::vector<uint8_t>& block, uint64_t offset, bool utf8) {
    std::vector<char> out(dump_block_text_max);
    // The call passes a pointer but no length, so a caller's block must hold all 256 bytes that
    // the 16 rows show. The count returned is the text's only measure: the string is built from
    // it, not from a terminating zero.
    size_t n = dump_sector(block.data(), offset, utf8, out.data());
    EXPECT_LE(n, dump_block_text_max);
    return std::string(out.data(), n);
}

// Splits at each line feed and drops it, so an empty line comes back as "". Text after the last
// line feed is not returned but fails the check on at; empty text passes it and gives no lines.
static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(text.substr(at, lf - at));
    EXPECT_EQ(at, text.size()) << "text does not end with a line feed";
    return lines;
}

// The formatter's tests run once for every row builder: plain tables, and each set of
// vector instructions the processor has.
class DumpRows : public ::testing::TestWithParam<RowBuilder> {
  protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs.
        if (!use_row_builder(GetParam()))
            GTEST_SKIP() << "this processor lacks the instructions of this row builder";
    }
    // The choice of builder outlives the test, so it is set back for the tests that are not run
    // per builder.
    void TearDown() override { use_row_builder(widest_row_builder()); }
};

INSTANTIATE_TEST_SUITE_P(EveryBuilder, DumpRows,
                         ::testing::Values(RowBuilder::plain, RowBuilder::ssse3, RowBuilder::avx2),
                         [](const auto& info) { return row_builder_name(info.param); });

// The 11 bytes of text leave bytes 11 to 255 zero, so row 0 mixes text, CR, LF and zeros, and the
// other 15 rows are zeros alone.
static std::vector<uint8_t> demo_block() {
    const char demo[] = "DEMO FILE\r\n";
    std::vector<uint8_t> block(256, 0);
    memcpy(block.data(), demo, strlen(demo));
    return block;
}

// The size has no leading zeros, and zero itself is one digit: 11 gives Bh, 0 gives 0h. The last
// two sizes need more than 32 bits.
TEST(DumpHeader, NameAsGivenAndSizeInUpperCaseHex) {
    struct Case {
        const char* name;
        uint64_t size;
        const char* text;
    } cases[] = {
        {"DEMO.TXT", 11, "File: DEMO.TXT    Size: Bh Bytes\n\n"},
        {"empty.bin", 0, "File: empty.bin    Size: 0h Bytes\n\n"},
        {"./Mixed Case.dat", 0xABCDEF, "File: ./Mixed Case.dat    Size: ABCDEFh Bytes\n\n"},
        {"big", 0x100000000, "File: big    Size: 100000000h Bytes\n\n"},
        {"/dev/sdz", UINT64_MAX, "File: /dev/sdz    Size: FFFFFFFFFFFFFFFFh Bytes\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump_header(c.name, c.size), c.text);
}

TEST_P(DumpRows, RowsKeepTheirColumns) {
    std::vector<std::string> lines = lines_of(sector_text(demo_block(), 0, false));
    ASSERT_EQ(lines.size(), 19u); // column header, empty line, 16 rows, empty line
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[18], "");
    const std::string& head = lines[0];
    const std::string& row = lines[2];
    // The offset and its two blanks take 8 columns, the 16 pairs with a blank each 48, one more
    // blank 1 and the characters 16: 73. These are ASSERTs because substr below throws when it
    // starts past the end of a shorter line.
    ASSERT_EQ(head.size(), 73u);
    ASSERT_EQ(row.size(), 73u);
    EXPECT_EQ(head.substr(0, 8), "OFFSET  ");
    EXPECT_EQ(row.substr(0, 8), "000000  ");
    const char* digits = "0123456789ABCDEF";
    const char* pairs[16] = {"44", "45", "4D", "4F", "20", "46", "49", "4C",
                             "45", "0D", "0A", "00", "00", "00", "00", "00"};
    for (int k = 0; k < 16; ++k) {
        // Pair k starts at column 8 + 3k: for k = 10 that is column 38, where the heading has "0A
        // " and the row, whose byte 10 is the line feed, has "0A " too.
        EXPECT_EQ(head.substr(8 + 3 * k, 3), (std::string{'0', digits[k], ' '}));
        EXPECT_EQ(row.substr(8 + 3 * k, 3), std::string(pairs[k]) + " ") << "byte " << k;
    }
    EXPECT_EQ(head.substr(56), " 0123456789ABCDEF");
    EXPECT_EQ(row.substr(56), " DEMO FILE.......");
    // Row 0 was checked above. Row r stands at lines[2 + r], after the column line and its empty
    // line; r = 15 gives offset 0000F0.
    for (int r = 1; r < 16; ++r) {
        char offset[8];
        snprintf(offset, sizeof offset, "0000%X0", r);
        EXPECT_EQ(lines[2 + r], std::string(offset) + "  " +
                                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  " +
                                    "................");
    }
}

TEST_P(DumpRows, EveryByteValueInBothLocales) {
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "raw");
        EXPECT_EQ(sector_text(every_byte(), 0, utf8), expected_blocks(every_byte(), 0, utf8));
    }
    std::vector<std::string> raw = lines_of(sector_text(every_byte(), 0, false));
    // Row r is at index 2 + r and its characters start at column 57, so index 9 holds 70 to 7F and
    // index 17 holds F0 to FF. Fixed text here also guards against a mistake that the formatter
    // and expected_blocks might share.
    EXPECT_EQ(raw[2].substr(57), "................");
    EXPECT_EQ(raw[9].substr(57), "pqrstuvwxyz{|}~\x7F");
    EXPECT_EQ(raw[17].substr(57), "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE.");
    std::vector<std::string> utf8 = lines_of(sector_text(every_byte(), 0, true));
    EXPECT_EQ(utf8[9].substr(57), "pqrstuvwxyz{|}~⌂");
    EXPECT_EQ(utf8[10].substr(57), "ÇüéâäàåçêëèïîìÄÅ");
    EXPECT_EQ(utf8[17].substr(57), "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■.");
}

// Block offsets are multiples of 256, so adding F0 for the last row never carries and one block
// has one width. The width changes between blocks: FFFF00 has six digits, the next block, 1000000,
// seven.
TEST_P(DumpRows, OffsetsTakeAtLeastSixDigitsAndAsManyAsTheyNeed) {
    struct Case {
        uint64_t offset;
        const char* first_row;
        const char* last_row;
    } cases[] = {
        {0, "000000", "0000F0"},
        {0x10000, "010000", "0100F0"},
        {0xFFFF00, "FFFF00", "FFFFF0"},
        {0x1000000, "1000000", "10000F0"},
        {0xFFFFFF00, "FFFFFF00", "FFFFFFF0"},
        {0x100000000, "100000000", "1000000F0"},
        {0xFFFFFFFFFFFFFF00, "FFFFFFFFFFFFFF00", "FFFFFFFFFFFFFFF0"},
    };
    std::vector<uint8_t> block = pattern_bytes(256, 7);
    for (const Case& c : cases) {
        std::string text = sector_text(block, c.offset, false);
        EXPECT_EQ(text, expected_blocks(block, c.offset, false)) << c.first_row;
        std::vector<std::string> lines = lines_of(text);
        // The two blanks are compared along with the digits, so an offset with a digit too many
        // fails as well.
        EXPECT_EQ(lines[2].substr(0, strlen(c.first_row) + 2), std::string(c.first_row) + "  ");
        EXPECT_EQ(lines[17].substr(0, strlen(c.last_row) + 2), std::string(c.last_row) + "  ");
    }
}

// A hole's rows are copied from rows of zeros made once for each width of the offset:
// the same text as the block of zeros gives, whichever width came before, and nothing
// stored past its end.
TEST(ZeroRows, AreTheRowsOfAZeroBlockAtEveryWidthInEveryOrder) {
    const std::vector<uint8_t> zeros(256, 0);
    // The widths run 6, 6, 6, 7, 7, 8, 9, 10, 8, 6, 16, 7 digits, so narrow offsets also follow
    // wider ones, where rows left over from another width would show.
    const uint64_t offsets[] = {0,          0x100,      0xFFFF00,           0x1000000,
                                0x1000100,  0xFFFFFF00, 0x100000000,        0xABCDEF1200,
                                0xFFFFFF00, 0x300,      0xFFFFFFFFFFFFFF00, 0x1000000};
    for (uint64_t offset : offsets) {
        // The widest rows take 16 + 2 + 48 + 1 + 16 + 1 = 84 bytes, 1344 for all 16, so end stays
        // inside the 2000 and the '#' it points at can be read.
        std::string rows(2000, '#');
        char* end = put_zero_block_rows(offset, rows.data());
        const std::string block = expected_blocks(zeros, offset, true);
        const size_t head = block.find("\n\n") + 2; // the column line and its empty line
        // The last byte of the block is the line feed of its closing empty line, which
        // put_zero_block_rows does not write; hence the - 1.
        EXPECT_EQ(rows.substr(0, static_cast<size_t>(end - rows.data())),
                  block.substr(head, block.size() - head - 1))
            << std::hex << offset;
        EXPECT_EQ(*end, '#');
    }
}

TEST_P(DumpRows, TheWidestBlockFitsItsRoom) {
    std::vector<uint8_t> box_drawing(256);
    // The values run from B0 to DF, each a glyph of three bytes in UTF-8. With a 16-digit offset a
    // row takes 16 + 2 + 48 + 1 + 48 + 1 = 116 bytes, the longest there is.
    for (int i = 0; i < 256; ++i) box_drawing[i] = static_cast<uint8_t>(0xB0 + i % 48);
    uint64_t offset = 0xFFFFFFFFFFFFFF00;
    EXPECT_EQ(sector_text(box_drawing, offset, true), expected_blocks(box_drawing, offset, true));
}

TEST_P(DumpRows, EverySizeGivesWholeBlocksTheLastOneZeroFilled) {
    for (size_t size : {0, 1, 15, 16, 17, 255, 256, 257, 511, 0x10000, 0x10001, 0x101FF}) {
        std::vector<uint8_t> data = pattern_bytes(size, static_cast<uint32_t>(size));
        for (bool utf8 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (utf8 ? " UTF-8" : " raw"));
            std::string text = dump_blocks(data.data(), data.size(), 0, utf8);
            EXPECT_EQ(text, expected_blocks(data, 0, utf8));
            // Rounds up to whole blocks of 19 lines: 257 bytes give 512 / 256 = 2 blocks and 38
            // lines, 0 bytes give none.
            EXPECT_EQ(lines_of(text).size(), 19 * ((size + 255) / 256));
        }
    }
}

TEST_P(DumpRows, AShortBlockShowsItsMissingBytesAsZeroAndDot) {
    std::vector<uint8_t> data(257, 0xAA);
    std::vector<std::string> lines = lines_of(dump_blocks(data.data(), data.size(), 0, false));
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[19], lines[0]);
    // The second block's lines start at index 19, so its first row is 19 + 2 = 21 and its last 19
    // + 17 = 36. Only byte 256 is data there.
    EXPECT_EQ(lines[21],
              "000100  AA 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  \xAA...............");
    EXPECT_EQ(lines[36],
              "0001F0  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................");
}

TEST_P(DumpRows, RowsOfTextControlCodesAndFFAreTheSameInBothLocales) {
    std::string text = "Plain text, a tab\tand CR LF\r\n";
    std::vector<uint8_t> block(256, 0);
    for (size_t i = 0; i < 200; ++i) block[i] = static_cast<uint8_t>(text[i % text.size()]);
    // Bytes 200 to 215 begin in the middle of row 12 and end in the middle of row 13, so FF shares
    // both rows with other bytes.
    for (size_t i = 200; i < 216; ++i) block[i] = 0xFF;
    // 7E is the last value before those whose UTF-8 glyph differs from the raw byte; 7F to FE
    // would make the two texts unequal.
    block[230] = 0x7E;
    std::string raw = sector_text(block, 0x1200, false);
    EXPECT_EQ(raw, expected_blocks(block, 0x1200, false));
    EXPECT_EQ(sector_text(block, 0x1200, true), raw);
}

TEST_P(DumpRows, OneWideGlyphAmongTextIsShownWhereverItStands) {
    for (uint8_t wide : {0x7F, 0x80, 0xB0, 0xFE}) {
        // These places are the first and last of each 8-byte half of a row.
        for (int at : {0, 7, 8, 15}) {
            std::vector<uint8_t> block(256, 'a');
            block[16 * 3 + at] = wide;
            EXPECT_EQ(sector_text(block, 0, true), expected_blocks(block, 0, true))
                << "byte " << int(wide) << " at " << at;
        }
    }
}

// The character column holds glyphs of one, two and three bytes; every byte value at
// every place of a row, among neighbours of each length and of the dot, is laid out.
TEST_P(DumpRows, EveryByteValueAtEveryPlaceAmongEachKindOfNeighbour) {
    const uint8_t neighbours[] = {'a', 0x00, 0xFF, 0x84, 0xB0, 0x7F}; // 1, dot, 1, 2, 3, 3 bytes
    for (uint8_t neighbour : neighbours) {
        for (int place = 0; place < 16; ++place) {
            // Block h holds the values 16 h to 16 h + 15, one a row, at the same place.
            for (int h = 0; h < 16; ++h) {
                std::vector<uint8_t> block(256, neighbour);
                // With h = 10, row 5 gets the value A5; the 16 blocks together put each of the 256
                // values at this place once.
                for (int r = 0; r < 16; ++r)
                    block[16 * r + place] = static_cast<uint8_t>(16 * h + r);
                for (bool utf8 : {false, true}) {
                    ASSERT_EQ(sector_text(block, 0, utf8), expected_blocks(block, 0, utf8))
                        << "neighbour " << int(neighbour) << " place " << place << " values from "
                        << 16 * h << (utf8 ? " UTF-8" : " raw");
                }
            }
        }
    }
}

// Random blocks at offsets of every width, the same as laid out in both character columns.
TEST_P(DumpRows, RandomBlocksAtOffsetsOfEveryWidth) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::vector<uint8_t> block = pattern_bytes(256, seed);
        std::vector<uint8_t> draw = pattern_bytes(8, seed + 1000);
        uint64_t offset = 0;
        for (uint8_t b : draw) offset = offset << 8 | b;
        // The shift runs from 0 to 56 bits, which varies the number of digits: a shift of 40
        // leaves 24 bits, at most six digits. The mask then makes the offset a multiple of 256, as
        // a block's offset must be; after a shift of 56 it leaves 0.
        offset = (offset >> (seed % 57)) & ~uint64_t{0xFF};
        for (bool utf8 : {false, true}) {
            ASSERT_EQ(sector_text(block, offset, utf8), expected_blocks(block, offset, utf8))
                << "seed " << seed << " offset " << std::hex << offset;
        }
    }
}
