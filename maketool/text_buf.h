// A text buffer of fixed capacity: at most N - 1 characters and a terminating NUL,
// the sizes VEMBRO's buffers have always had. An append that would not fit leaves
// the buffer as it was and returns false, so no text is ever cut to fit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <size_t N> struct TextBuf {
    char text[N] = {}; // the characters, then NUL
    size_t len = 0;    // characters held, at most N - 1

    static constexpr size_t capacity = N - 1;

    bool append(std::string_view s) {
        if (s.size() > capacity - len) return false;
        memcpy(text + len, s.data(), s.size());
        len += s.size();
        text[len] = '\0';
        return true;
    }
    void clear() {
        memset(text, 0, N);
        len = 0;
    }
    std::string_view view() const { return {text, len}; }
    bool contains(std::string_view s) const { return view().find(s) != std::string_view::npos; }
};
