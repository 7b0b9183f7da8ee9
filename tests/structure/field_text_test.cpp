// The values' texts: numbers, enums, text made safe, GUIDs, bytes.
#include "field_text.h"

#include <gtest/gtest.h>

// The hex part is the value's two's complement cut to width bytes and written without leading
// zeros: -1 in one byte gives FFh, -2 in two bytes gives FFFEh, and 2048 in four bytes stays 800h.
// With is_signed false, an int64_t with all bits set must print as 18446744073709551615.
TEST(FieldText, Integers) {
    const struct {
        int64_t v;
        bool is_signed;
        int width;
        const char* text;
    } cases[] = {
        {2048, false, 4, "2048 (800h)"},
        {0, false, 1, "0 (0h)"},
        {-1, true, 1, "-1 (FFh)"},
        {-2, true, 2, "-2 (FFFEh)"},
        {static_cast<int64_t>(0xFFFFFFFFFFFFFFFF), false, 8,
         "18446744073709551615 (FFFFFFFFFFFFFFFFh)"},
    };
    for (const auto& c : cases) EXPECT_EQ(integer_text(c.v, c.is_signed, c.width), c.text);
}

TEST(FieldText, TextMadeSafeInItsEncoding) {
    const struct {
        std::string bytes;
        const char* encoding;
        const char* text;
    } cases[] = {
        {"NO NAME    ", "ASCII", "NO NAME    "},
        {"a\tb\x01\x7F\"\\", "ASCII", "a\\x09b\\x01\\x7F\\\"\\\\"},
        {"caf\xC3\xA9", "UTF-8", "caf\xC3\xA9"},
        {"bad\xC3(\xFF", "UTF-8", "bad\\xC3(\\xFF"},
        {"\x1B[2J", "UTF-8", "\\x1B[2J"},
        {"\xC2\x9B", "UTF-8", "\\x9B"},
        {"\xB0\xDB", "CP437", "\xE2\x96\x91\xE2\x96\x88"},
        {"\xE9", "ISO-8859-1", "\xC3\xA9"},
        {"\xE9", "ASCII", "\\xE9"},
        {std::string("r\0o\0o\0t\0", 8), "UTF-16LE", "root"},
        {std::string("\0r\0\x07", 4), "UTF-16BE", "r\\x07"},
        {std::string("\x3D\xD8\x00\xDE", 4), "UTF-16LE", "\xF0\x9F\x98\x80"},
        {std::string("\x3D\xD8x\0", 4), "UTF-16LE", "\\uD83Dx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            safe_text(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.encoding),
            c.text);
    }
}

TEST(FieldText, GuidsInTheirUsualForm) {
    const uint8_t b[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                           0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
    // The first three groups are stored low byte first, so AF 3D C6 0F reads 0FC63DAF; the last
    // two keep the byte order.
    EXPECT_EQ(guid_text(b), "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
    FieldDef f;
    f.kind = FieldKind::bytes;
    f.id = "type_guid";
    EXPECT_EQ(field_value_text(f, b, 16, 16), "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
    // Sixteen bytes alone do not make a GUID: the id counts too, and one that merely begins with
    // guid gives plain bytes.
    f.id = "guidance";
    EXPECT_EQ(field_value_text(f, b, 16, 16), "AF 3D C6 0F 83 84 72 47 8E 79 3D 69 D8 47 7D E4");
    // The last argument is the field's full size; with 16 of 446 bytes given, the text ends in
    // dots.
    EXPECT_EQ(field_value_text(f, b, 16, 446),
              "AF 3D C6 0F 83 84 72 47 8E 79 3D 69 D8 47 7D E4 ...");
}

TEST(FieldText, EnumsAndStrings) {
    EnumDef e;
    e.names[0x83] = "linux";
    FieldDef f;
    f.kind = FieldKind::unsigned_int;
    f.width = 1;
    f.enum_def = &e;
    const uint8_t linux_type = 0x83, other = 0x07;
    EXPECT_EQ(field_value_text(f, &linux_type, 1, 1), "131 (83h) linux");
    EXPECT_EQ(field_value_text(f, &other, 1, 1), "7 (7h)");
    FieldDef s;
    s.kind = FieldKind::strz;
    s.encoding = "ASCII";
    const uint8_t text[] = {'h', 'i', 0, 'x'};
    // A strz stops at its zero byte, so the x after it is not shown.
    EXPECT_EQ(field_value_text(s, text, 4, 4), "\"hi\"");
    s.kind = FieldKind::str;
    EXPECT_EQ(field_value_text(s, text, 2, 100), "\"hi\"...");
    FieldDef big;
    big.kind = FieldKind::signed_int;
    big.width = 2;
    big.big_endian = true;
    const uint8_t minus[] = {0xFF, 0xFE};
    EXPECT_EQ(field_value_text(big, minus, 2, 2), "-2 (FFFEh)");
}
