/*
 * Builds a hex dump's text from the outside in: a header line, then blocks of 256 bytes, then
 * rows, then single characters. With utf8 set, characters are looked up in the glyph table,
 * otherwise bytes from 20 to FE pass through raw. Nothing shared ever changes, so the calls can
 * come in any order.
 */
#include "expected_dump.h"

#include <cstdio>
#include <stdexcept>

const char expected_column_header[] =
    "OFFSET  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF\n\n";

// The character column of the bytes 00 to FF under a UTF-8 locale, sixteen to a line,
// as a PC screen shows them; the control codes and FF are dots.
static const char* const glyph_rows[16] = {
    "................", "................",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■.",
};

// The n-th UTF-8 character of text.
static std::string nth_character(const char* text, int n) {
    std::string s(text);
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        size_t len = 1;
        // Bytes whose top two bits are 10 continue a character, so len grows over them: ⌂ (E2 8C
        // 82) is one step of 3 bytes, not three characters.
        while (at + len < s.size() && (static_cast<unsigned char>(s[at + len]) & 0xC0) == 0x80)
            ++len;
        if (i == n) return s.substr(at, len);
        at += len;
    }
    throw std::logic_error("glyph row too short");
}

std::string expected_char(uint8_t b, bool utf8) {
    if (b < 0x20 || b == 0xFF) return ".";
    if (!utf8) return std::string(1, static_cast<char>(b));
    // The high half of b picks the row and the low half the place in it: 0x9C is row 9, place 12,
    // which is £.
    return nth_character(glyph_rows[b >> 4], b & 15);
}

std::string expected_header(const std::string& name, uint64_t size) {
    char size_text[64];
    snprintf(size_text, sizeof size_text, "    Size: %llXh Bytes\n\n",
             static_cast<unsigned long long>(size));
    return "File: " + name + size_text;
}

std::string expected_row(uint64_t offset, const uint8_t* bytes, bool utf8) {
    char text[32];
    // Six is only the least width: 0x100 prints as 000100, while 0x100000000 keeps all nine
    // digits.
    snprintf(text, sizeof text, "%06llX  ", static_cast<unsigned long long>(offset));
    std::string row = text;
    for (int i = 0; i < 16; ++i) {
        snprintf(text, sizeof text, "%02X ", bytes[i]);
        row += text;
    }
    row += ' ';
    for (int i = 0; i < 16; ++i) row += expected_char(bytes[i], utf8);
    return row + "\n";
}

std::string expected_blocks(const std::vector<uint8_t>& data, uint64_t start, bool utf8) {
    std::string text;
    for (size_t at = 0; at < data.size(); at += 256) {
        // Zeroed anew on each pass, so a short block shows nothing of the one before: 300 bytes
        // give two blocks, the second with 44 bytes of data and 212 zeros. Empty data gives no
        // block.
        uint8_t block[256] = {};
        for (size_t i = 0; i < 256 && at + i < data.size(); ++i) block[i] = data[at + i];
        text += expected_column_header;
        for (int r = 0; r < 16; ++r)
            text += expected_row(start + at + 16 * r, block + 16 * r, utf8);
        text += "\n";
    }
    return text;
}

std::string expected_dump(const std::string& name, const std::vector<uint8_t>& data, bool utf8) {
    return expected_header(name, data.size()) + expected_blocks(data, 0, utf8);
}

std::vector<uint8_t> every_byte() {
    std::vector<uint8_t> bytes(256);
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<uint8_t>(b);
    return bytes;
}
