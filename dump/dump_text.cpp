/*
 * Frames the rows that dump_rows makes into whole blocks: the column line, the 16 rows and a
 * closing line feed go into the caller's buffer one after the other, each step starting at the end
 * the last one returned.
 */
#include "dump_text.h"

#include "dump_layout.h"
#include "dump_rows.h"

#include <cstdio>
#include <cstring>

std::string dump_header(const char* name, uint64_t size) {
    char digits[24];
    snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(size));
    std::string header(dump_file_lead);
    header.append(name).append(dump_size_lead).append(digits).append(dump_size_end);
    return header.append("\n\n");
}

char* put_column_line(char* p) {
    memcpy(p, dump_column_line.data(), dump_column_line.size());
    p += dump_column_line.size();
    memcpy(p, "\n\n", 2);
    return p + 2;
}

size_t dump_sector(const uint8_t* block, uint64_t offset, bool utf8, char* out) {
    char* p = put_column_line(out);
    p = put_block_rows(block, offset, utf8, p);
    *p++ = '\n';
    return static_cast<size_t>(p - out);
}

size_t dump_zero_sector(uint64_t offset, char* out) {
    char* p = put_column_line(out);
    p = put_zero_block_rows(offset, p);
    *p++ = '\n';
    return static_cast<size_t>(p - out);
}

// For the tests and the fuzzers only.
std::string dump_blocks(const uint8_t* data, size_t len, uint64_t start, bool utf8) {
    std::string text;
    char out[dump_block_text_max];
    for (size_t i = 0; i < len; i += dump_block_size) {
        uint8_t block[dump_block_size] = {};
        // The last pass copies only what is left and the zeros set above fill the rest: with len
        // 300 the second block takes 44 bytes and keeps 212 zeros.
        memcpy(block, data + i, len - i < dump_block_size ? len - i : dump_block_size);
        text.append(out, dump_sector(block, start + i, utf8, out));
    }
    return text;
}
