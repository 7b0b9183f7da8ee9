// Code page 437 as UTF-8: the Unicode character of each byte's glyph, its UTF-8
// bytes, and whether the locale wants UTF-8 at all. It knows nothing of screens,
// keys or file names; which bytes a program shows as glyphs is the caller's choice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character that shows each CP437 byte as a PC screen does: 0x00 as a
// blank, the control codes as their graphic glyphs, 0x7F as a house.
extern const char16_t cp437_unicode[256];

// Writes the UTF-8 encoding of the glyph of byte b into out (room for 3 bytes) and
// returns its length.
int cp437_to_utf8(uint8_t b, char* out);

// CP437 text in UTF-8: each byte from 0x80 up becomes its glyph, the ASCII half stays
// as it is, so that line ends and control codes keep their meaning.
std::string cp437_text_to_utf8(std::string_view text);

// The one reading of UTF-8: the length (1 to 4) of the well-formed character at s, its
// code point in *u; 0 when s starts none: a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, or a sequence cut short (by a NUL, say). Reads
// no byte past the first that does not fit.
int decode_utf8(const unsigned char* s, char32_t* u);

// True when the locale's character set is UTF-8 (call after setlocale).
bool locale_is_utf8();
