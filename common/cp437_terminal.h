// Code page 437, the character set of every text the editor shows, and its way to
// and from the terminal's character set. Under a UTF-8 locale a byte becomes the
// Unicode character of its CP437 glyph; under any other locale it stays the byte.
// The glyphs and their UTF-8 are the shared cp437_utf8's, included here for the
// editor's users of both.
#pragma once

#include "cp437_utf8.h"

#include <cstddef>
#include <cstdint>

// True when the terminal and the file names speak UTF-8; set once at start-up.
extern bool cp437_utf8_locale;

// Reads the locale's character set into cp437_utf8_locale (call after setlocale).
void cp437_detect_locale();

// The CP437 byte whose glyph is the Unicode character u, or -1 when CP437 has none.
// Printable ASCII maps to itself; the control codes 1..31 map to themselves too, so
// that a key's code survives, and not to the graphic glyphs.
int cp437_from_unicode(char32_t u);

// Converts a name in the locale's character set to CP437 for the screen: under UTF-8
// every character that CP437 has becomes its byte and any other becomes '?'; under
// another locale the bytes are copied. Writes at most cap - 1 bytes and a NUL; returns
// the number of characters written.
size_t cp437_from_locale(const char* text, char* out, size_t cap);

// Converts CP437 text typed at the keyboard into the locale's character set, for a
// file name: UTF-8 under a UTF-8 locale, the bytes themselves otherwise. Returns false
// when the result would not fit into cap bytes with its NUL.
bool cp437_to_locale(const char* text, char* out, size_t cap);
