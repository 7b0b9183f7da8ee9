// The instruction view's text as a table of cases: the row's fields, a byte that starts no
// instruction, no bytes at all, and a text cut so that the mode still ends the row.

#include "instruction_decode.h"
#include "instruction_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(InstructionText, RowsForEachKindOfBytes) {
    const std::vector<uint8_t> evex = {0x62, 0xF1, 0x7C, 0x48, 0x10, 0x84,
                                       0xC8, 0x78, 0x56, 0x34, 0x12};
    struct Case {
        uint64_t offset;
        std::vector<uint8_t> bytes;
        uint8_t mode;
        std::string row;
    } cases[] = {
        {0x100, {0xBA, 0x09, 0x01, 0xB4}, code_x86_16, "@000100h BA 09 01  mov dx, 0x109  x86-16"},
        {0x100, {0x0F}, code_x86_32, "@000100h 0F  db 0Fh  x86-32"}, // cut short by the file's end
        {0x2A, {}, code_x86_64, "@00002Ah  x86-64"},
        // Too long for the row: the text is cut, the mode stays at its end.
        {0x10, evex, code_x86_64,
         "@000010h 62 F1 7C 48 10 84 C8 78 56 34 12  vmovups zmm0, zmmword ptr [ra  x86-64"},
        {0xFFFFFFFFFFFFFFF0, evex, code_x86_64,
         "@FFFFFFFFFFFFFFF0h 62 F1 7C 48 10 84 C8 78 56 34 12  vmovups zmm0, zmmwo  x86-64"},
    };
    for (const Case& c : cases) {
        char out[inspector_width + 1];
        size_t n = format_instruction_row(c.offset, c.bytes.data(), c.bytes.size(), c.mode, out);
        EXPECT_EQ(std::string(out), c.row);
        EXPECT_EQ(n, c.row.size());
        EXPECT_LE(n, inspector_width);
    }
}
