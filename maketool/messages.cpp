#include "messages.h"

#include <cstdio>
#include <string>

static bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

void error_line(std::string_view text) {
    std::string line;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!is_control(c)) {
            line += ch;
            continue;
        }
        char hex[5];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        line += hex;
    }
    line += '\n';
    fflush(stdout);
    fwrite(line.data(), 1, line.size(), stderr);
}

void report_not_assembled(std::string_view source, std::string_view reason) {
    error_line("VEMBRO: " + std::string(source) + " not assembled: " + std::string(reason));
}

const char* unpassable_char(std::string_view name) {
    for (const char ch : name) {
        if (ch == ' ') return "a blank";
        if (ch == '\t') return "a tab";
        if (is_control(static_cast<unsigned char>(ch))) return "a control character";
    }
    return "";
}
