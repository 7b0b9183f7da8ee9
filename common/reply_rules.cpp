// The rules by which a typed reply is read: a hex number (F1, and every number the
// program reads), a list of hex bytes (F2 in the hex pane), a word of text (F2 in the
// character pane). Pure functions: they print nothing and choose no message.

#include "reply_rules.h"

#include "hex_digits.h"

#include <cstdio>
#include <cstring>

// Blanks count only before the sign: "- 5" stops at the blank with no digit seen, so it returns
// false and leaves *value as it was.
bool parse_hex_number(const char* text, uint64_t* value) {
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    bool digits = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        digits = true; // "0x" alone reads as the number 0
        p += 2;
    }
    uint64_t v = 0;
    // Overflow outranks the sign when the result is chosen: a reply past 64 bits gives the largest
    // value even after a minus, while -1 gives FFFFFFFFFFFFFFFFh by two's complement.
    bool overflow = false;
    for (int d; (d = hex_digit_value(*p)) >= 0; ++p) {
        digits = true;
        // Tested before the shift, which would push the top four bits out. A 1 with sixteen zeros
        // has made v 1000000000000000h when its last digit comes, above the limit
        // 0FFFFFFFFFFFFFFFh; leading zeros keep v at 0 and never trip it.
        if (v > (UINT64_MAX >> 4)) overflow = true;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    if (!digits) return false;
    *value = overflow ? UINT64_MAX : negative ? ~v + 1 : v;
    return true;
}

// Each turn of the outer loop reads one piece and stops on its comma or the final zero, so an
// empty text still yields one byte, 00. Pieces past cap are walked over and dropped.
size_t parse_byte_list(const char* text, uint8_t* out, size_t cap) {
    size_t n = 0;
    const char* p = text;
    for (;;) {
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        uint64_t value = 0;
        bool overflow = false;
        for (;; ++p) {
            int d = hex_digit_value(static_cast<unsigned char>(*p));
            if (d < 0) break;
            value = value * 16 + static_cast<uint64_t>(d);
            if (value > 0xFFFFFFFFu) {
                overflow = true;
                value = 0xFFFFFFFFu; // keeps the sum from growing; the piece is decided
            }
        }
        // Without overflow the low 8 bits remain: 1FF gives FF, 100 gives 00, and -1 becomes
        // FFFFFFFFh in 32 bits, so FF.
        uint8_t byte = overflow   ? (negative ? 0x00 : 0xFF)
                       : negative ? static_cast<uint8_t>(0u - static_cast<uint32_t>(value))
                                  : static_cast<uint8_t>(value);
        if (n < cap) out[n++] = byte;
        while (*p != ',' && *p != 0) ++p; // the rest of the piece is ignored
        if (*p == 0) return n;
        ++p;
    }
}

// Steps past the sign and 0x exactly as parse_byte_list does; the two must change together, or the
// notice would name a piece that was read as a number.
size_t first_piece_without_number(const char* text, size_t* start) {
    for (const char* piece = text;;) {
        const char* end = strchr(piece, ',');
        size_t len = end != nullptr ? static_cast<size_t>(end - piece) : strlen(piece);
        const char* p = piece;
        if (*p == '+' || *p == '-') ++p;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        // Empty pieces are passed over, since they stand for 00 by rule. A bare "+" or "0x" is
        // reported: nothing follows the prefix.
        if (len > 0 && (p >= piece + len || hex_digit_value(static_cast<unsigned char>(*p)) < 0)) {
            *start = static_cast<size_t>(piece - text);
            return len;
        }
        // 0 can mean "none" because a reported piece has at least one character; *start is then
        // not written.
        if (end == nullptr) return 0;
        piece = end + 1;
    }
}

size_t parse_text_reply(const char* reply, size_t len, uint8_t* out, bool* fold) {
    *fold = len > 1 && reply[0] == '~' && reply[1] != '~';
    size_t skip = len > 1 && reply[0] == '~' ? 1 : 0;
    // No cap is passed, so out must have room for len bytes; no ending zero is written.
    memcpy(out, reply + skip, len - skip);
    return len - skip;
}

Phrase parse_phrase_reply(const std::string& reply, uint8_t* out, size_t cap) {
    size_t first = reply.find_first_not_of(' ');
    size_t last = reply.find_last_not_of(' ');
    Phrase p{PhraseReply::not_a_phrase, 0, false, ""};
    if (first == std::string::npos) return p;
    std::string text = reply.substr(first, last - first + 1);
    // The ~ must touch the quote: after ~ and a blank, text starts with the blank and the reply is
    // not a phrase.
    p.fold = text[0] == '~';
    if (p.fold) text.erase(0, 1);
    if (text.empty() || text[0] != '"') return p;
    // From here a quote has been opened, so every early return is a refusal; kind changes again
    // only once all checks have passed.
    p.kind = PhraseReply::refused;
    // The size is tested too, because in a lone quote back() is the opening quote itself. Quotes
    // further inside are kept as part of the phrase.
    if (text.size() < 2 || text.back() != '"') {
        p.refusal = "The phrase's closing quote is missing: type \"text with blanks\"";
        return p;
    }
    if (text.size() == 2) {
        p.refusal = "An empty phrase: type the text between the quotes";
        return p;
    }
    if (text.size() - 2 > cap) {
        p.refusal = "The phrase is too long to search";
        return p;
    }
    p.kind = PhraseReply::phrase;
    p.len = text.size() - 2;
    memcpy(out, text.data() + 1, p.len);
    return p;
}

std::string not_hex_notice(const char* list, const char* hint, size_t width) {
    size_t start = 0;
    size_t len = first_piece_without_number(list, &start);
    if (len == 0) return "";
    size_t hint_len = strlen(hint);
    // The word gets what the hint leaves: width 40 and a hint of 30 leave it 10 characters. The
    // comparison keeps the unsigned subtraction from wrapping.
    size_t room = width > hint_len ? width - hint_len : 0;
    return std::string(list + start, len < room ? len : room) + hint;
}

// The start of a piece's digits (past its sign and 0x) and their count.
static size_t piece_digits(const char* piece, const char** digits) {
    const char* p = piece;
    if (*p == '+' || *p == '-') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    *digits = p;
    size_t n = 0;
    while (hex_digit_value(static_cast<unsigned char>(p[n])) >= 0) ++n;
    return n;
}

std::string fit_to_width(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    // The dots count towards the width: at width 10, a longer text keeps 7 characters.
    return text.substr(0, width > 3 ? width - 3 : 0) + "...";
}

// The words typed after the blank that ended a reply (rest), between head and tail, rest
// shortened first so that the row holds the whole; "" when rest is empty.
static std::string rest_notice(const std::string& head, const char* rest, const std::string& tail,
                               size_t width) {
    if (rest == nullptr || rest[0] == 0) return "";
    // rest is cut to the room between head and tail, so the tail stays readable; the outer cut
    // acts when head and tail alone are too wide.
    size_t room = width > head.size() + tail.size() ? width - head.size() - tail.size() : 0;
    return fit_to_width(head + fit_to_width(rest, room) + tail, width);
}

// The first piece with more than two digits decides the row; rest is told only when there is no
// such piece.
std::string byte_list_notice(const char* list, const char* rest, const char* done, size_t width) {
    for (const char* piece = list;;) {
        const char* end = strchr(piece, ',');
        const char* digits = nullptr;
        // Digits are counted as typed, leading zeros included, so 001 is told as well.
        if (piece_digits(piece, &digits) > 2) {
            size_t len = end != nullptr ? static_cast<size_t>(end - piece) : strlen(piece);
            uint8_t byte = 0;
            // A copy of this piece alone, so that parse_byte_list gives the very byte the search
            // list got: DEADBEEF gives EF.
            std::string one(piece, len);
            parse_byte_list(one.c_str(), &byte, 1);
            char tail[64];
            snprintf(tail, sizeof tail, " is one number: byte %02X; separate bytes with commas",
                     byte);
            size_t room = width > strlen(tail) ? width - strlen(tail) : 0;
            return fit_to_width(fit_to_width(one, room) + tail, width);
        }
        if (end == nullptr) break;
        piece = end + 1;
    }
    return rest_notice("the list ended at the blank: ", rest, std::string(" ") + done, width);
}

std::string word_rest_notice(const char* rest, size_t width) {
    return rest_notice("the word ended at the blank: ", rest,
                       " not searched; a phrase goes in quotes", width);
}

std::string sector_reply_notice(const char* reply, const char* rest, uint64_t sector) {
    const char* p = reply;
    while (*p == ' ') ++p;
    // Blanks before the number are skipped as parse_hex_number skips them, so they do not make a
    // reply unusual.
    bool plain = *p != '+' && *p != '-';
    const char* digits = nullptr;
    size_t n = piece_digits(p, &digits);
    // digits[n] is the first character after the digits; anything but the final zero there, such
    // as the z of "1z", means part of the reply was not read.
    plain = plain && digits[n] == 0 && (rest == nullptr || rest[0] == 0);
    while (n > 0 && *digits == '0') ++digits, --n; // leading zeros hold no bits
    // 16 hex digits fill 64 bits. A 17th after the leading zeros are gone means that
    // parse_hex_number gave its largest value.
    if (plain && n <= 16) return "";
    char text[64];
    snprintf(text, sizeof text, "read as sector %llXh", static_cast<unsigned long long>(sector));
    return text;
}
