// The dump line reader: one table of lines, ours and xxd's, good and bad, with what each
// must give.

#include "patch_line_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks read_dump_line against a table that pairs one input line with the kind it must be given
// and the values that go with that kind. The loop at the end reads each line into a fresh buffer,
// compares the kind first and then only the fields that kind fills: offset and bytes, size, or
// reason. Fields that do not apply hold 0, none or nullptr in the table and are not compared. The
// rows do not depend on each other, so a new one can go anywhere.
struct Case {
    std::string line;
    DumpLineKind kind;
    uint64_t offset_or_size;    // bytes: the offset; size: the size
    std::vector<uint8_t> bytes; // bytes: what the row gives
    const char* reason;         // malformed: the phrase
};

const std::vector<uint8_t> none;
const std::vector<uint8_t> demo = {0x44, 0x45, 0x4D, 0x4F, 0x20, 0x46, 0x49, 0x4C,
                                   0x45, 0x0D, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00};
// Must spell the same 16 bytes as demo. Each pair ends in a blank, 48 characters in all, so a row
// needs just one more blank to complete the two before the character column; substr(0, 47) drops
// the last one.
const std::string demo_pairs = "44 45 4D 4F 20 46 49 4C 45 0D 0A 00 00 00 00 00 ";

// Short names that keep the table readable. Inside the test, bytes is the kind while c.bytes is
// the expected data.
constexpr DumpLineKind ignored = DumpLineKind::ignored;
constexpr DumpLineKind size = DumpLineKind::size;
constexpr DumpLineKind bytes = DumpLineKind::bytes;
constexpr DumpLineKind bad = DumpLineKind::malformed;

// The phrases are compared by their text, so a new wording in the reader has to be repeated here.
// This one is for lines that do not start with a hex digit, such as "hello" or a row with a
// leading blank.
const char* const not_dump = "not a line of a hex dump";
const char* const not_hex_offset = "the offset is not a hex number";
// The value counts, not the number of digits: a 1 with sixteen zeros is one past the largest
// offset, while twenty digits that come to 0x10 are accepted.
const char* const too_large = "the offset does not fit in 64 bits";
// "10 41" has one blank only, and "BEEF" is a readable offset with nothing after it.
const char* const no_separator = "the offset is not followed by a colon or two blanks";
const char* const bad_pair = "a byte is not two hex digits";
// Given when whole pairs run out early, as after 44 45 4D. A row that stops inside its last pair
// gets bad_pair instead.
const char* const short_row = "the row ends before its 16th byte";
const char* const long_row = "the row's 16 bytes are not followed by two blanks";
// A tab lands here too, as it does not separate groups the way a blank does.
const char* const not_hex = "the hex column holds a character that is not a hex digit";
// 414 has three digits; no byte is taken from the two that would make a pair.
const char* const odd = "a group of hex digits has an odd number of digits";
// Also covers a size that does not fit: sixteen F digits are accepted, a 1 with sixteen zeros is
// not.
const char* const bad_size = "the File: line does not end in Size: <hex>h Bytes";
const char* const binary = "the groups are binary digits, as xxd -b writes them";
const char* const little = "the groups are little-endian, as xxd -e writes them";
const std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o',
                                    'r', 'l', 'd', ',', ' ', 't', 'h', 'i'};

// For xxd's rows the character column settles how the groups are read. 6c6c6568 beside "hell" fits
// only when its bytes are reversed, so the row is refused as little-endian; without a column the
// same digits are taken as they stand, and 61616161 reads the same both ways. 01000001 is four
// bytes beside "....", but beside "A" it is the binary form of one byte and is refused.
const Case cases[] = {
    // What carries no bytes.
    {"", ignored, 0, none, nullptr},
    {"   \t ", ignored, 0, none, nullptr},
    {"\r", ignored, 0, none, nullptr},
    {"OFFSET  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF", ignored, 0, none,
     nullptr},
    // Our File: line; the name may hold anything, the size is read from the end.
    {"File: DEMO.TXT    Size: Bh Bytes", size, 0xB, none, nullptr},
    {"File: a    Size: 9h Bytes    Size: 1Fh Bytes", size, 0x1F, none, nullptr},
    {"File:     Size: 0h Bytes", size, 0, none, nullptr},
    {"File: /dev/sdz    Size: FFFFFFFFFFFFFFFFh Bytes", size, UINT64_MAX, none, nullptr},
    {"File: x    Size: 10000000000000000h Bytes", bad, 0, none, bad_size},
    {"File: x    Size: h Bytes", bad, 0, none, bad_size},
    {"File: x    Size: 1Gh Bytes", bad, 0, none, bad_size},
    {"File: x", bad, 0, none, bad_size},
    // Our rows: 16 pairs, the character column never read.
    {"000000  " + demo_pairs + " DEMO FILE.......", bytes, 0, demo, nullptr},
    {"000000  " + demo_pairs + " DEMO FILE.......\r", bytes, 0, demo, nullptr},
    {"0000F0  " + demo_pairs + " 41 42 43 44 45 46", bytes, 0xF0, demo, nullptr},
    {"FFFFFFFFFFFFFF00  " + demo_pairs + " ", bytes, 0xFFFFFFFFFFFFFF00, demo, nullptr},
    {"000000  " + demo_pairs.substr(0, 47), bytes, 0, demo, nullptr}, // blanks cut off
    {"1000  44 45 4d 4f 20 46 49 4c 45 0d 0a 00 00 00 00 00  x", bytes, 0x1000, demo, nullptr},
    {"000000  " + demo_pairs + " ", bytes, 0, demo, nullptr},
    {"000000  44 45 4D", bad, 0, none, short_row},
    {"000000  " + demo_pairs + "41  A", bad, 0, none, long_row},
    {"000000  " + demo_pairs + "1", bad, 0, none, long_row},
    {"000000  44 45 4D 4F 20 46 49 4C 45 0D 0A 00 00 00 00 0", bad, 0, none, bad_pair},
    {"000000  44 45 4D 4F 20 46 49 4C 45 0D 0A 00 00 00 00 0G  ", bad, 0, none, bad_pair},
    {"000000  444 5 4D 4F 20 46 49 4C 45 0D 0A 00 00 00 00 00  ", bad, 0, none, bad_pair},
    {"000000   44 45 4D 4F 20 46 49 4C 45 0D 0A 00 00 00 00 00  ", bad, 0, none, bad_pair},
    // xxd's rows: groups of any even length, the character column after two blanks.
    {"00000000: 4445 4d4f 2046 494c 450d 0a00 0000 0000  DEMO FILE.......", bytes, 0, demo,
     nullptr},
    {"00000010: 4142 43                                  ABC",
     bytes,
     0x10,
     {0x41, 0x42, 0x43},
     nullptr},
    {"00000010: 41 42 43  4142", bytes, 0x10, {0x41, 0x42, 0x43}, nullptr},
    {"00000020: 41424344  ", bytes, 0x20, {0x41, 0x42, 0x43, 0x44}, nullptr},
    {"00000030:   2020", bytes, 0x30, none, nullptr},
    {"30:4142", bytes, 0x30, {0x41, 0x42}, nullptr},
    {"30:", bytes, 0x30, none, nullptr},
    {"ffffffffffffffff: ff", bytes, UINT64_MAX, {0xFF}, nullptr},
    {"00000010: 414", bad, 0, none, odd},
    {"00000010: 4142 434  ABC", bad, 0, none, odd},
    {"00000010: 41zz  A..", bad, 0, none, not_hex},
    {"00000010: 41\t42", bad, 0, none, not_hex},
    // xxd's other layouts, told by the character column xxd writes for them.
    {"00000000: 68656c6c 6f20776f 726c642c 20746869  hello world, thi", bytes, 0, hello, nullptr},
    {"00000000: 6c6c6568 6f77206f 2c646c72 69687420  hello world, thi", bad, 0, none, little},
    {"00000000: 6f77206f6c6c6568 696874202c646c72  hello world, thi", bad, 0, none, little},
    {"00000000: 6c6c6568 6f77206f 2c646c72 69687420",
     bytes,
     0,
     {0x6C, 0x6C, 0x65, 0x68, 0x6F, 0x77, 0x20, 0x6F, 0x2C, 0x64, 0x6C, 0x72, 0x69, 0x68, 0x74,
      0x20},
     nullptr}, // without the column nothing tells
    {"00000000: 68656c                               hel", bytes, 0, {0x68, 0x65, 0x6C}, nullptr},
    {"00000000:   6c6568                             hel", bad, 0, none, little},
    {"00000020: 6c206478 756f7961 21217374       0a  xd layouts!!.", bad, 0, none, little},
    {"00000000: 61616161 62626262  aaaabbbb",
     bytes,
     0,
     {'a', 'a', 'a', 'a', 'b', 'b', 'b', 'b'},
     nullptr}, // the same either way round
    {"00000000: 01101000 01100101  he", bad, 0, none, binary},
    {"00000000: 01101000 01100101                                  he", bad, 0, none, binary},
    {"00000000: 01000001  ....", bytes, 0, {0x01, 0x00, 0x00, 0x01}, nullptr},
    {"00000000: 01000001  A", bad, 0, none, binary},
    // Neither.
    {"hello", bad, 0, none, not_dump},
    {"* ", bad, 0, none, not_dump},
    {" 000000  " + demo_pairs, bad, 0, none, not_dump},
    {"00G0: 41", bad, 0, none, not_hex_offset},
    {"0x10: 41", bad, 0, none, not_hex_offset},
    {"10000000000000000: 41", bad, 0, none, too_large},
    {"00000000000000000010: 41", bytes, 0x10, {0x41}, nullptr},
    {"10 41", bad, 0, none, no_separator},
    {"BEEF", bad, 0, none, no_separator},
};

TEST(DumpLine, ReadsOursAndXxdsAndNamesTheFaultOfEveryOtherLine) {
    for (const Case& c : cases) {
        SCOPED_TRACE("line: \"" + c.line + "\"");
        // A byte takes at least two characters, so half the line's length is enough room:
        // "30:4142" gets four places and uses two. The extra one keeps the buffer from being empty
        // for an empty line. The 0xEE filling makes a byte that was counted but not written differ
        // from the expected ones.
        std::vector<uint8_t> out(c.line.size() / 2 + 1, 0xEE);
        DumpLine d = read_dump_line(c.line, out.data());
        // Stops the test here, because the fields below mean nothing under the wrong kind; the
        // trace above names the line.
        ASSERT_EQ(d.kind, c.kind);
        if (c.kind == bytes) {
            EXPECT_EQ(d.offset, c.offset_or_size);
            // Only the first d.count bytes are compared. A row such as "30:" gives a count of 0
            // and matches the empty list.
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + d.count), c.bytes);
        }
        if (c.kind == size) {
            EXPECT_EQ(d.size, c.offset_or_size);
        }
        if (c.kind == bad) {
            EXPECT_STREQ(d.reason, c.reason);
        }
    }
}

} // namespace
