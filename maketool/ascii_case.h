// The case of ASCII letters, as DOS compares names and VEMBRO reads keywords: only a to
// z and A to Z change; every other byte, those of other character sets included,
// stays as it is. Knows nothing of files.
#pragma once

#include <string>
#include <string_view>

inline char upper_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upper_letter(c);
    return upper;
}

inline std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
