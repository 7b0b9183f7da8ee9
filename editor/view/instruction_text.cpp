/*
 * Builds the row's left part in a local buffer first, because its length and the mode name's
 * decide how much of the decoded text fits between them.
 */
#include "instruction_text.h"

#include "instruction_decode.h"

#include <cstdio>
#include <cstring>

size_t format_instruction_row(uint64_t offset, const uint8_t* bytes, size_t n, uint8_t mode,
                              char out[inspector_width + 1]) {
    const char* mode_name = code_mode_name(mode);
    // An offset takes at most 18 characters ("@", 16 digits, "h") and each instruction byte three
    // more.
    char head[24 + 3 * max_instruction_len];
    int len = snprintf(head, sizeof head, "@%06llXh", static_cast<unsigned long long>(offset));
    const char* text = "";
    Instruction in{};
    if (n > 0) {
        in = decode_instruction(bytes, n, offset, mode);
        for (uint8_t i = 0; i < in.length; ++i)
            len += snprintf(head + len, sizeof head - len, " %02X", in.bytes[i]);
        text = in.text;
    }
    // The text gets what the offset, the bytes and the mode leave of the row.
    int room =
        static_cast<int>(inspector_width) - len - 2 - 2 - static_cast<int>(strlen(mode_name));
    int text_len = static_cast<int>(strlen(text));
    // With "@000100h BA 09 01" (17) and "x86-16" (6), room is 80 - 17 - 4 - 6 = 53. The floor of 0
    // matters: printf takes a negative precision as none and would print the whole text.
    if (text_len > room) text_len = room > 0 ? room : 0;
    int total =
        n > 0 ? snprintf(out, inspector_width + 1, "%s  %.*s  %s", head, text_len, text, mode_name)
              : snprintf(out, inspector_width + 1, "%s  %s", head, mode_name);
    // snprintf returns the length it wanted, which can exceed what out holds.
    return static_cast<size_t>(total < static_cast<int>(inspector_width) ? total : inspector_width);
}
