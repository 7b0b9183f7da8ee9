// Names and reports as text; knows nothing of where they are written, nor of the editor.

#include "report_text.h"

#include "cp437_utf8.h"

#include <cstdio>

// Appends byte b as \xNN.
static void append_escaped(std::string& out, unsigned char b) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    // b is unsigned, so both indexes stay within 0 to 15: 1Bh takes digits 1 and 11 and gives
    // \x1B.
    out += digits[b >> 4];
    out += digits[b & 15];
}

// Each turn takes one printable ASCII byte, one whole UTF-8 character, or bytes to escape, and
// moves p past them.
std::string shown_name(const char* name, bool utf8) {
    std::string shown;
    for (auto p = reinterpret_cast<const unsigned char*>(name); *p != 0;) {
        if (*p >= 0x20 && *p < 0x7F) {
            shown += static_cast<char>(*p++);
            continue;
        }
        char32_t u = 0;
        // n stays 0 without utf8, so E9h then comes out as \xE9.
        int n = utf8 && *p >= 0x80 ? decode_utf8(p, &u) : 0;
        // C1 controls are valid UTF-8, so decoding alone would let them through; C2 85 is written
        // as \xC2\x85, both bytes escaped.
        bool c1 = n == 2 && p[0] == 0xC2 && p[1] < 0xA0; // U+0080 to U+009F
        if (n == 0 || c1) {
            for (int i = 0; i < (c1 ? 2 : 1); ++i) append_escaped(shown, *p++);
        } else {
            shown.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
            p += n;
        }
    }
    return shown;
}

std::string lost_writes_line(const std::string& path, uint64_t offset, const char* reason,
                             uint32_t count) {
    char where[80], more[80] = "";
    snprintf(where, sizeof where, "the changes to the window at offset 0x%llX",
             static_cast<unsigned long long>(offset));
    // count includes the window named in the line, hence count - 1: 3 gives "2 more windows", and
    // 1 adds nothing.
    if (count == 2) snprintf(more, sizeof more, "; 1 more window was not written either");
    if (count > 2)
        snprintf(more, sizeof more, "; %u more windows were not written either", count - 1);
    return "quillmor: " + path + ": " + where + " were not written: " + reason + more + "\n";
}
