/*
 * Converts text between the locale's character set and CP437, both ways steered by one flag; until
 * start-up sets it, bytes pass through unchanged.
 */
#include "cp437_terminal.h"

#include <cstring>
#include <string>

bool cp437_utf8_locale = false;

void cp437_detect_locale() {
    cp437_utf8_locale = locale_is_utf8();
}

int cp437_from_unicode(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int b = 0x80; b < 256; ++b)
        if (cp437_unicode[b] == u) return b;
    // The graphic glyphs of the control codes, pasted or typed as characters.
    for (int b = 1; b < 0x20; ++b)
        if (cp437_unicode[b] == u) return b;
    if (u == 0x2302) return 0x7F;
    return -1;
}

size_t cp437_from_locale(const char* text, char* out, size_t cap) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    // One byte is kept back for the NUL; longer text is cut short.
    while (*s != 0 && n + 1 < cap) {
        if (!cp437_utf8_locale) {
            out[n++] = static_cast<char>(*s++);
            continue;
        }
        char32_t u = 0;
        int len = decode_utf8(s, &u);
        int b = len > 0 ? cp437_from_unicode(u) : -1;
        // A character without a CP437 byte gives one '?', however long its UTF-8; a malformed byte
        // gives one too and is stepped over alone.
        out[n++] = b > 0 ? static_cast<char>(b) : '?';
        s += len > 0 ? len : 1;
    }
    out[n] = 0;
    return n;
}

bool cp437_to_locale(const char* text, char* out, size_t cap) {
    const std::string name = cp437_utf8_locale ? cp437_text_to_utf8(text) : std::string(text);
    // Checked before copying, so a refusal leaves out untouched.
    if (name.size() + 1 > cap) return false;
    memcpy(out, name.c_str(), name.size() + 1);
    return true;
}
