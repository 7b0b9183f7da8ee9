// The typed hex byte list of the search: any text, into an output of any room, against
// a reading that counts significant digits instead of summing under a ceiling.

#include "find.h"
#include "fuzz_support.h"
#include "reply_rules.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

// One comma-free piece: sign, 0x, digits up to the first other character; more than
// eight significant digits is 2^32 or more.
static uint8_t expected_byte(std::string_view piece) {
    size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    if (i + 1 < piece.size() && piece[i] == '0' && (piece[i + 1] | 0x20) == 'x') i += 2;
    while (i < piece.size() && piece[i] == '0') ++i;
    size_t digits = 0;
    uint32_t value = 0;
    for (; i < piece.size() && is_hex_digit(piece[i]); ++i, ++digits)
        if (digits < 8) value = value << 4 | hex_value(piece[i]);
    if (digits > 8) return negative ? 0x00 : 0xFF;
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

static std::vector<uint8_t> expected_bytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    for (;;) {
        size_t comma = text.find(',');
        bytes.push_back(expected_byte(text.substr(0, comma)));
        if (comma == std::string_view::npos) return bytes;
        text.remove_prefix(comma + 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const size_t cap = in.byte() % 100; // the editor passes 80; any room must be kept
    const std::string text = in.text();
    // Exactly cap bytes on the heap, so that the sanitizer sees a write past them.
    std::unique_ptr<uint8_t[]> out(new uint8_t[cap]);
    const size_t n = parse_byte_list(text.c_str(), out.get(), cap);
    std::vector<uint8_t> want = expected_bytes(text);
    if (want.size() > cap) want.resize(cap);
    fuzz_check(n == want.size(), "count of pieces kept");
    fuzz_check(std::equal(want.begin(), want.end(), out.get()), "bytes of the pieces");
    return 0;
}
