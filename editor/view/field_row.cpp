/*
 * Builds one line of text about a file offset: the offset in hex, then the field there or the
 * reason none is shown, converted to one byte per screen cell before it is cut to the row's width.
 */
#include "field_row.h"

#include "cp437_terminal.h"

#include <cstdio>
#include <string>

namespace {

// UTF-8 text as CP437 for the screen: what CP437 lacks shows as '?'.
std::string for_screen(const std::string& utf8) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.c_str());
    while (*s) {
        char32_t u;
        const int len = decode_utf8(s, &u);
        // An undecodable byte costs one '?' and one step, so the loop always advances.
        if (len == 0) {
            out += '?';
            ++s;
            continue;
        }
        const int b = cp437_from_unicode(u);
        // A control byte becomes '?', but a multi-byte character whose code is below 0x20 keeps
        // it.
        out += b > 0 && (b >= 0x20 || len > 1) ? static_cast<char>(b) : '?';
        s += len;
    }
    return out;
}

} // namespace

size_t format_field_row(FieldRowCase what, uint64_t offset, const FieldEntry* f, const char* why,
                        char out[field_row_width + 1]) {
    char at[24];
    // Offset 0x1A2 gives "@0001A2h "; larger offsets widen it, at most to 19 characters.
    snprintf(at, sizeof at, "@%06llXh ", static_cast<unsigned long long>(offset));
    std::string text = at;
    switch (what) {
    case FieldRowCase::field:
        if (f) text += for_screen(f->path + " " + f->type + " = " + f->value);
        break;
    case FieldRowCase::no_field: text += "belongs to no field"; break;
    case FieldRowCase::no_template: text += "no template applies (Alt-T applies one)"; break;
    case FieldRowCase::refused: text += for_screen(why ? why : ""); break;
    }
    // The three dots fill the row exactly, leaving out's last byte for the NUL.
    if (text.size() > field_row_width) text = text.substr(0, field_row_width - 3) + "...";
    text.copy(out, text.size());
    out[text.size()] = 0;
    return text.size();
}
