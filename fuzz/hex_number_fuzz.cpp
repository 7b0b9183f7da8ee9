// The number a reply to "go to" gives: any text, against a reading that counts
// significant digits instead of watching the sum overflow.

#include "fuzz_support.h"
#include "key_input.h"
#include "reply_rules.h"

#include <string_view>

struct Reading {
    bool found;     // the text holds a number
    uint64_t value; // its value when found
};

static Reading expected_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool found = false;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x') {
        found = true; // "0x" alone is the number 0
        i += 2;
    }
    size_t significant = 0;
    uint64_t value = 0;
    for (; i < text.size() && is_hex_digit(text[i]); ++i) {
        found = true;
        if (significant == 0 && text[i] == '0') continue;
        if (++significant <= 16) value = value << 4 | hex_value(text[i]);
    }
    if (significant > 16) return {found, UINT64_MAX};
    return {found, negative ? 0 - value : value};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const std::string text = in.text();
    const uint64_t untouched = 0x5A5A5A5A5A5A5A5A;
    uint64_t value = untouched;
    const bool found = parse_hex_number(text.c_str(), &value);
    const Reading want = expected_number(text);
    fuzz_check(found == want.found, "whether the text holds a number");
    fuzz_check(value == (want.found ? want.value : untouched), "the number's value");
    return 0;
}
