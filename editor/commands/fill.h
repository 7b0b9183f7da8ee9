// Alt-F: the marked range filled with a typed list of byte values, repeated over it.
#pragma once

#include <string>

void fill_prompt();

// What the list's rules read that a typed list may not have meant (a word with no hex digit,
// a number of more than two digits, the words after the blank that ended the list), for
// row 23 below the question; "" when nothing. Alt-X's lists tell it the same way.
std::string fill_list_notice(const char* typed, const char* rest);
