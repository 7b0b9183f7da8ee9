// The dump's formatters: any bytes at any block offset, in both character columns.
// The rows made with vector instructions and with plain tables must agree with each
// other and with text made the slow way, one printf at a time.

#include "cp437_terminal.h"
#include "dump_rows.h"
#include "dump_text.h"
#include "fuzz_support.h"

#include <cstring>
#include <memory>
#include <string>

static std::string expected_block(const uint8_t* block, uint64_t offset, bool utf8) {
    std::string text =
        "OFFSET  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF\n\n";
    char piece[32];
    for (int r = 0; r < 16; ++r) {
        const uint8_t* row = block + 16 * r;
        snprintf(piece, sizeof piece, "%06llX  ", static_cast<unsigned long long>(offset + 16 * r));
        text += piece;
        for (int i = 0; i < 16; ++i) {
            snprintf(piece, sizeof piece, "%.2X ", row[i]);
            text += piece;
        }
        text += ' ';
        for (int i = 0; i < 16; ++i) {
            const uint8_t b = row[i];
            if (b < 0x20 || b == 0xFF)
                text += '.';
            else if (utf8)
                text.append(piece, cp437_to_utf8(b, piece));
            else
                text += static_cast<char>(b);
        }
        text += '\n';
    }
    return text + '\n';
}

// One block into exactly the room the formatter asks for, on the heap for the sanitizer;
// its text must leave the slack for the wide stores unused.
static std::string formatted_block(const uint8_t* block, uint64_t offset, bool utf8) {
    std::unique_ptr<char[]> out(new char[dump_block_text_max]);
    const size_t n = dump_sector(block, offset, utf8, out.get());
    fuzz_check(n + dump_block_slack <= dump_block_text_max, "block text within its room");
    return std::string(out.get(), n);
}

// Every row builder the processor has must give the plain builder's text.
template <typename Format> static std::string both_ways(Format format) {
    use_row_builder(RowBuilder::plain);
    const std::string text = format();
    for (RowBuilder how : {RowBuilder::ssse3, RowBuilder::avx2})
        if (use_row_builder(how)) fuzz_check(format() == text, "vector and plain rows agree");
    use_row_builder(widest_row_builder());
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const bool utf8 = in.byte() & 1;
    const uint64_t size_field = in.u64();
    const size_t len = in.size;
    const size_t shown = (len + 255) / 256 * 256;
    // Block offsets are multiples of 256, and a file's blocks never run past 2^64.
    uint64_t start = size_field & ~uint64_t{0xFF};
    if (start > UINT64_MAX - shown) start = (UINT64_MAX - shown + 1) & ~uint64_t{0xFF};

    uint8_t first[256] = {};
    memcpy(first, in.data, len < 256 ? len : 256);
    const std::string block = both_ways([&] { return formatted_block(first, start, utf8); });
    fuzz_check(block == expected_block(first, start, utf8), "one block as laid out");

    const std::string blocks = both_ways([&] { return dump_blocks(in.data, len, start, utf8); });
    std::string want;
    for (size_t i = 0; i < len; i += 256) {
        uint8_t b[256] = {};
        memcpy(b, in.data + i, len - i < 256 ? len - i : 256);
        want += expected_block(b, start + i, utf8);
    }
    fuzz_check(blocks == want, "the blocks of the data as laid out");

    const std::string name(reinterpret_cast<const char*>(in.data),
                           strnlen(reinterpret_cast<const char*>(in.data), len));
    char size_text[24];
    snprintf(size_text, sizeof size_text, "%llX", static_cast<unsigned long long>(size_field));
    fuzz_check(dump_header(name.c_str(), size_field) ==
                   "File: " + name + "    Size: " + size_text + "h Bytes\n\n",
               "the header line");
    return 0;
}
