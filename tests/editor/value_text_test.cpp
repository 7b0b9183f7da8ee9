// The inspector's text for byte sequences in each view: every width, both byte orders,
// fewer fields where the file ends, and the offset only where it fits.

#include "value_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// fields, then tail right-aligned so that it ends in the row's last column.
std::string ending_with(const std::string& fields, const std::string& tail) {
    return fields + std::string(80 - fields.size() - tail.size(), ' ') + tail;
}

struct Case {
    uint8_t view;
    uint64_t offset;
    std::vector<uint8_t> bytes;
    std::string want;
};

} // namespace

TEST(InspectorText, ReadsTheBytesAtTheCursorInEachView) {
    const std::vector<uint8_t> counting = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> ones(8, 0xFF);
    const Case cases[] = {
        {inspector_le_small, 0, counting,
         ending_with("LE  u8 1  s8 1  u16 513  s16 513  u32 67305985  s32 67305985",
                     "offset 000000h = 0")},
        {inspector_be_small, 0x1F3, counting, // no room left for the offset's 20 columns
         "BE  u8 1  s8 1  u16 258  s16 258  u32 16909060  s32 16909060"},
        {inspector_le_small, 7, ones,
         ending_with("LE  u8 255  s8 -1  u16 65535  s16 -1  u32 4294967295  s32 -1",
                     "offset 000007h = 7")},
        {inspector_le_wide, 0x100, counting,
         ending_with("LE  u64 578437695752307201  s64 578437695752307201", "offset 000100h = 256")},
        {inspector_be_wide, 0x100, counting,
         ending_with("BE  u64 72623859790382856  s64 72623859790382856", "offset 000100h = 256")},
        {inspector_le_wide,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0x80},
         ending_with("LE  u64 9223372036854775808  s64 -9223372036854775808",
                     "offset 000000h = 0")},
        {inspector_be_wide, 0, ones,
         ending_with("BE  u64 18446744073709551615  s64 -1", "offset 000000h = 0")},
        // The shortest text that reads back as the same float.
        {inspector_be_float,
         0x10,
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
         ending_with("BE  f32 1.875  f64 1", "offset 000010h = 16")},
        {inspector_le_float,
         0x10,
         {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
         ending_with("LE  f32 -1.5881868e-23  f64 0.1", "offset 000010h = 16")},
        {inspector_be_float,
         0,
         {0x7F, 0xC0, 0, 0, 0, 0, 0, 0},
         ending_with("BE  f32 nan  f64 2.247116418577895e+307", "offset 000000h = 0")},
        {inspector_be_float,
         0,
         {0xFF, 0xF0, 0, 0, 0, 0, 0, 0},
         ending_with("BE  f32 -nan  f64 -inf", "offset 000000h = 0")},
    };
    for (const Case& c : cases) {
        char out[81];
        size_t n = format_inspector(c.view, c.offset, c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ(std::string(out), c.want) << "view " << int(c.view);
        EXPECT_EQ(n, c.want.size());
    }
}

TEST(InspectorText, LeavesOutTheValuesWhoseBytesTheFileLacks) {
    const std::vector<uint8_t> bytes = {0x34, 0x12, 0x78, 0x56, 0, 0, 0, 0};
    struct Short {
        uint8_t view;
        size_t have; // bytes left in the file from the cursor's on
        std::string fields;
    } cases[] = {
        {inspector_le_small, 3, "LE  u8 52  s8 52  u16 4660  s16 4660"},
        {inspector_le_small, 1, "LE  u8 52  s8 52"},
        {inspector_le_small, 0, "LE"},
        {inspector_be_wide, 7, "BE"},
        {inspector_le_float, 7, "LE  f32 6.8189266e+13"},
        {inspector_le_float, 3, "LE"},
    };
    for (const Short& c : cases) {
        char out[81];
        format_inspector(c.view, 0xFFFF, bytes.data(), c.have, out);
        EXPECT_EQ(std::string(out), ending_with(c.fields, "offset 00FFFFh = 65535"))
            << c.have << " bytes";
    }
}

TEST(InspectorText, GivesTheOffsetOnlyWhereItFitsAndNeverPassesTheRow) {
    const std::vector<uint8_t> wide = {0x80, 0, 0, 0x80, 0, 0, 0, 0x80};
    struct Fit {
        uint8_t view;
        uint64_t offset;
        size_t have;
        std::string want;
    } cases[] = {
        // 70 columns of fields leave no room for the offset's 18.
        {inspector_le_small, 0, 8,
         "LE  u8 128  s8 -128  u16 128  s16 128  u32 2147483776  s32 -2147483520"},
        {inspector_be_wide, ~uint64_t{0}, 8,
         "BE  u64 9223372586610589824  s64 -9223371487098961792"},
        {inspector_be_wide, ~uint64_t{0}, 0,
         ending_with("BE", "offset FFFFFFFFFFFFFFFFh = 18446744073709551615")},
        {inspector_off, 0, 8, ""},
    };
    for (const Fit& c : cases) {
        char out[81];
        format_inspector(c.view, c.offset, wide.data(), c.have, out);
        EXPECT_EQ(std::string(out), c.want);
    }
    // The widest values of every view stay within the row.
    const std::vector<uint8_t> widest[] = {{0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0x80},
                                           {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF},
                                           {0x01, 0x00, 0x80, 0x80, 0x01, 0x00, 0x10, 0x80}};
    for (uint8_t view = inspector_le_small; view < inspector_view_count; ++view)
        for (const auto& bytes : widest) {
            char out[81];
            size_t n = format_inspector(view, 123456789, bytes.data(), 8, out);
            EXPECT_LE(n, 80u);
            EXPECT_EQ(std::string(out).size(), n);
        }
}
