// The inspector's text for byte sequences in each view: the offset first, every width,
// both byte orders, fewer fields where the file ends, and never past the row.

#include "value_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Gives format_inspector a view, an offset and bytes, and compares the row of text it writes with
// the one expected. The text starts with the offset in hex and decimal, then the byte order, then
// the values that begin at the first byte. The tests take the full eight bytes first, then fewer
// than a value needs, then offsets and values long enough to press against the row's 80 columns.
// Every buffer holds 81 characters, the row and its terminating zero.
struct Case {
    uint8_t view;
    uint64_t offset;
    std::vector<uint8_t> bytes;
    std::string want;
};

} // namespace

TEST(InspectorText, ReadsTheBytesAtTheCursorInEachView) {
    // Unequal bytes make the byte order visible: the first two read as 1 + 2 * 256 = 513
    // little-endian and 1 * 256 + 2 = 258 big-endian.
    const std::vector<uint8_t> counting = {1, 2, 3, 4, 5, 6, 7, 8};
    // All bits set read the same in both orders: the largest unsigned value of each width, and -1
    // when signed.
    const std::vector<uint8_t> ones(8, 0xFF);
    // The hex offset is padded to six digits and grows beyond them when needed. Both floats start
    // at the same byte, so 3F F0 00 00 gives 1.875 as f32, and with four more zero bytes 1 as f64.
    const Case cases[] = {
        {inspector_le_small, 0, counting, "@000000h = 0  LE  u8 1  s8 1  u16 513  s16 513"},
        {inspector_be_small, 0x1F3, counting, "@0001F3h = 499  BE  u8 1  s8 1  u16 258  s16 258"},
        {inspector_le_small, 7, ones, "@000007h = 7  LE  u8 255  s8 -1  u16 65535  s16 -1"},
        {inspector_le_32, 7, ones, "@000007h = 7  LE  u32 4294967295  s32 -1"},
        {inspector_be_32, 0x10, counting, "@000010h = 16  BE  u32 16909060  s32 16909060"},
        {inspector_le_wide, 0x100, counting,
         "@000100h = 256  LE  u64 578437695752307201  s64 578437695752307201"},
        {inspector_be_wide, 0x100, counting,
         "@000100h = 256  BE  u64 72623859790382856  s64 72623859790382856"},
        {inspector_le_wide,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0x80},
         "@000000h = 0  LE  u64 9223372036854775808  s64 -9223372036854775808"},
        {inspector_be_wide, 0, ones, "@000000h = 0  BE  u64 18446744073709551615  s64 -1"},
        // The shortest text that reads back as the same float.
        {inspector_be_float,
         0x10,
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
         "@000010h = 16  BE  f32 1.875  f64 1"},
        {inspector_le_float,
         0x10,
         {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
         "@000010h = 16  LE  f32 -1.5881868e-23  f64 0.1"},
        {inspector_be_float,
         0,
         {0x7F, 0xC0, 0, 0, 0, 0, 0, 0},
         "@000000h = 0  BE  f32 nan  f64 2.247116418577895e+307"},
        {inspector_be_float,
         0,
         {0xFF, 0xF0, 0, 0, 0, 0, 0, 0},
         "@000000h = 0  BE  f32 -nan  f64 -inf"},
        {inspector_le_small, 0x12345678, counting,
         "@12345678h = 305419896  LE  u8 1  s8 1  u16 513  s16 513"},
    };
    for (const Case& c : cases) {
        char out[81];
        size_t n = format_inspector(c.view, c.offset, c.bytes.data(), c.bytes.size(), out);
        // A uint8_t would be streamed as a character, hence the cast.
        EXPECT_EQ(std::string(out), c.want) << "view " << int(c.view);
        EXPECT_EQ(n, c.want.size());
    }
}

// A value is shown only if all its bytes are there, each width judged by itself: with seven bytes
// the f32 stays and the f64 goes. The offset and the byte order stay even with none.
TEST(InspectorText, LeavesOutTheValuesWhoseBytesTheFileLacks) {
    // Eight bytes exist in every case, so a value read beyond the given count would show up in the
    // text: with three, the 32-bit view must not take in the 0x56.
    const std::vector<uint8_t> bytes = {0x34, 0x12, 0x78, 0x56, 0, 0, 0, 0};
    struct Short {
        uint8_t view;
        size_t have; // bytes left in the file from the cursor's on
        std::string fields;
    } cases[] = {
        {inspector_le_small, 3, "LE  u8 52  s8 52  u16 4660  s16 4660"},
        {inspector_le_small, 1, "LE  u8 52  s8 52"},
        {inspector_le_small, 0, "LE"},
        {inspector_le_32, 3, "LE"},
        {inspector_le_32, 4, "LE  u32 1450709556  s32 1450709556"},
        {inspector_be_wide, 7, "BE"},
        {inspector_le_float, 7, "LE  f32 6.8189266e+13"},
        {inspector_le_float, 3, "LE"},
    };
    for (const Short& c : cases) {
        char out[81];
        format_inspector(c.view, 0xFFFF, bytes.data(), c.have, out);
        EXPECT_EQ(std::string(out), "@00FFFFh = 65535  " + c.fields) << c.have << " bytes";
    }
}

TEST(InspectorText, KeepsEveryViewWithinTheRowAndLeavesOutWholeFieldsOnly) {
    const std::vector<uint8_t> wide = {0x80, 0, 0, 0x80, 0, 0, 0, 0x80};
    struct Fit {
        uint8_t view;
        uint64_t offset;
        size_t have;
        // For the first case the text up to the u64 value takes 70 characters; the s64 field would
        // need 26 more, so it is left out whole rather than cut.
        std::string want;
    } cases[] = {
        // An offset of 64 bits leaves room for one of the 64-bit values only.
        {inspector_be_wide, ~uint64_t{0}, 8,
         "@FFFFFFFFFFFFFFFFh = 18446744073709551615  BE  u64 9223372586610589824"},
        {inspector_be_wide, ~uint64_t{0}, 0, "@FFFFFFFFFFFFFFFFh = 18446744073709551615  BE"},
        {inspector_off, 0, 8, ""},
    };
    for (const Fit& c : cases) {
        char out[81];
        format_inspector(c.view, c.offset, wide.data(), c.have, out);
        EXPECT_EQ(std::string(out), c.want);
    }
    // The widest values of every view, beside the offset of a byte in a 4 GiB file,
    // stay within the row and lose no field.
    const std::vector<uint8_t> widest[] = {{0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0x80},
                                           {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF},
                                           {0x01, 0x00, 0x80, 0x80, 0x01, 0x00, 0x10, 0x80}};
    // Counts of values by kind of view: four for the small integers, two for the others. The index
    // repeats every four views, so both byte orders share them: view 5 gives (5 - 1) % 4 + 1 = 1.
    const size_t fields[] = {0, 4, 2, 2, 2};
    for (uint8_t view = inspector_le_small; view < inspector_code; ++view)
        for (const auto& bytes : widest) {
            char out[81];
            // This offset and the byte order take 27 characters. Two 64-bit integers need at most
            // 6 + 20 each, 79 in all, so both still fit.
            size_t n = format_inspector(view, 0xFFFFFFFF, bytes.data(), 8, out);
            EXPECT_LE(n, 80u);
            std::string text(out);
            EXPECT_EQ(text.size(), n);
            // Fields are set apart by two blanks, while a label and its value have one between
            // them, so counting the pairs counts the fields.
            size_t labels = 0;
            for (size_t at = text.find("  ", 0); at != std::string::npos;
                 at = text.find("  ", at + 1))
                ++labels;
            // A text with no pair at all would wrap round to a huge number here and fail as well.
            EXPECT_EQ(labels - 1, fields[(view - 1) % 4 + 1]) << text; // "  LE" is no field
        }
}
