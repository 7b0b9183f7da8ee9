// The rules by which a typed reply is read: a hex number, a list of hex bytes, a word of
// text. The dialogs, the line input and the fuzzers all read replies through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The number that F1 and read_hex_long take from a reply: blanks, an optional sign, an
// optional 0x, hex digits of either case up to the first other character. A minus
// negates in 64-bit two's complement; more than 64 bits give the largest value.
// Returns false when the text holds no number.
bool parse_hex_number(const char* text, uint64_t* value);

// A text reply as the pattern it asks for: a reply that begins with ~ looks for the rest
// without case (fold true), one that begins with ~~ for the rest after the first ~ with
// case; a lone ~ is the character itself. Returns the pattern's length, its bytes in out.
size_t parse_text_reply(const char* reply, size_t len, uint8_t* out, bool* fold);

// A text reply in double quotes, a phrase searched whole, blanks and all: "hello world",
// or ~"hello world" without case. Leading and trailing blanks do not count.
enum class PhraseReply { not_a_phrase, phrase, refused };
struct Phrase {
    PhraseReply kind;
    size_t len;          // the bytes between the quotes, into the caller's out
    bool fold;           // the reply began with ~
    const char* refusal; // why a reply that opens a quote is no phrase
};
// Reads reply as a phrase into out (cap bytes): not_a_phrase when it opens no quote (the
// first-word rule then holds), refused when the pair is empty, the quote is not closed
// or the phrase is longer than cap.
Phrase parse_phrase_reply(const std::string& reply, uint8_t* out, size_t cap);

// Row 23 after a text search whose reply had words after the first (rest), which the
// first-word rule does not search: "the word ended at the blank: World not searched; ...",
// cut to width; "" when rest is empty.
std::string word_rest_notice(const char* rest, size_t width);

// text cut to width characters, its end shown as "..." when it was cut: for a message
// that ends with what the user typed.
std::string fit_to_width(const std::string& text, size_t width);

// The pattern bytes of a typed hex list: one byte per comma-separated piece, empty
// pieces 0; each piece an optional sign, an optional 0x, hex digits up to the first
// other character; past 32 bits FF (00 when negative); a minus negates in 32 bits;
// the low 8 bits count. Writes at most cap bytes; returns the number of pieces kept.
size_t parse_byte_list(const char* text, uint8_t* out, size_t cap);

// The first piece of a typed hex list that is not empty but has no hex digit where its
// number starts (after the sign and the 0x), so that the list's rules read it as 00, as
// they read a word of text: its length, and its start in text in *start; 0 when every
// piece is a number or empty.
size_t first_piece_without_number(const char* text, size_t* start);

// What the hex-list rules read that the reply may not have meant, as one row of text
// (at most width characters), or "" when nothing: a piece with more than two hex digits
// is one number, of which only a byte counts ("DEADBEEF is one number: byte EF; separate
// bytes with commas"), and words typed after the blank that ended the list (rest) were
// not read ("the list ended at the blank: AD BE EF not searched"; done names what was not
// done with them).
std::string byte_list_notice(const char* list, const char* rest, const char* done, size_t width);

// The first word of a hex list that has no hex digit where its number starts, so that
// the list's rules read it as 00, followed by hint (" is not hex: ..."), cut to width
// characters with the word shortened first; "" when every piece is a number or empty.
std::string not_hex_notice(const char* list, const char* hint, size_t width);

// What F1's sector number was read as, when the reply held more than hex digits (a sign,
// other characters after the digits, more words, more digits than 64 bits hold), so that
// the number taken is told: "read as sector 1h"; "" for a plain number.
std::string sector_reply_notice(const char* reply, const char* rest, uint64_t sector);
