// Hex digits as the editor reads and shows them: the one rule for a digit's value, used
// by every reader of typed or shown hex, and the digits the screen shows, upper case.
#pragma once

inline constexpr char hex_digit_chars[] = "0123456789ABCDEF";

// The value of the hex digit c, of either case; -1 for any other character.
constexpr int hex_digit_value(unsigned char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}
