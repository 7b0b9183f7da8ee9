// The dump line reader: any line, into a buffer of exactly the room it asks for; and rows
// made from the input the way quillmor d and xxd lay them out, with any character column
// after them, which must give back the offset and the bytes they were made from.

#include "dump_text.h"
#include "fuzz_support.h"
#include "patch_line_reader.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// An xxd row: lower or upper case, bytes in groups of group_len (0: one group).
static std::string xxd_row(uint64_t offset, const uint8_t* bytes, size_t n, size_t group_len,
                           bool upper) {
    char piece[24];
    snprintf(piece, sizeof piece,
             upper ? "%08llX:" : "%08llx:", static_cast<unsigned long long>(offset));
    std::string row = piece;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || (group_len != 0 && i % group_len == 0)) row += ' ';
        snprintf(piece, sizeof piece, upper ? "%02X" : "%02x", bytes[i]);
        row += piece;
    }
    return row;
}

// The row of our own dump for 16 bytes at offset: a row of dump_sector's block, with the
// offset put in front of its pairs and character column.
static std::string our_row(uint64_t offset, const uint8_t* bytes, bool utf8) {
    uint8_t block[dump_block_size] = {};
    memcpy(block, bytes, 16);
    std::unique_ptr<char[]> out(new char[dump_block_text_max]);
    std::string text(out.get(), dump_sector(block, 0, utf8, out.get()));
    size_t start = text.find("\n000000") + 7; // the first row, past its offset
    char digits[24];
    snprintf(digits, sizeof digits, "%06llX", static_cast<unsigned long long>(offset));
    return digits + text.substr(start, text.find('\n', start) - start);
}

static DumpLine read_line(std::string_view line, std::unique_ptr<uint8_t[]>& room) {
    room.reset(new uint8_t[line.size() / 2]);
    return read_dump_line(line, room.get());
}

static const size_t group_lens[5] = {0, 1, 2, 3, 8}; // xxd -g; 0 puts all in one group

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> room;
    std::string_view whole(reinterpret_cast<const char*>(data), size);
    DumpLine any = read_line(whole, room);
    fuzz_check(any.kind != DumpLineKind::bytes || any.count <= size / 2, "bytes within the line");
    fuzz_check((any.kind == DumpLineKind::malformed) == (any.reason != nullptr),
               "a reason for a bad line only");

    FuzzInput in{data, size};
    const uint8_t how = in.byte();
    const uint64_t offset = in.u64();
    uint8_t bytes[64] = {};
    const size_t n = how % 64 + 1;
    for (size_t i = 0; i < n; ++i) bytes[i] = in.byte();
    std::string column = in.text();
    column = column.substr(0, column.find_first_of("\n\r"));

    std::string row =
        (how & 0x40)
            ? our_row(offset, bytes, how & 0x80) + column
            : xxd_row(offset, bytes, n, group_lens[(how >> 2) % 5], how & 0x80) + "  " + column;
    DumpLine got = read_line(row, room);
    // A character column that happens to show the digits as xxd -b or -e means them is
    // refused as that layout.
    if (!(how & 0x40) && got.kind == DumpLineKind::malformed && strstr(got.reason, "as xxd -"))
        return 0;
    size_t want_n = (how & 0x40) ? 16 : n;
    fuzz_check(got.kind == DumpLineKind::bytes, "a row made as laid out is read as one");
    fuzz_check(got.offset == offset, "the row's offset");
    fuzz_check(got.count == want_n && memcmp(room.get(), bytes, want_n) == 0, "the row's bytes");
    return 0;
}
