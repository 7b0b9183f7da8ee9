// The listing reads the range in large pieces, keeping the bytes of an instruction that a
// piece cuts for the next one, and writes its lines in large pieces too.

#include "code_listing.h"

#include "file_io.h"
#include "instruction_decode.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr size_t piece_size = 1 << 16;

// Standard output, written a large piece at a time.
struct LineSink {
    std::vector<char> text;
    int error = 0;
    void flush() {
        if (error == 0 && !text.empty()) error = write_all(1, text.data(), text.size());
        text.clear();
    }
    void line(const char* s, size_t n) {
        text.insert(text.end(), s, s + n);
        text.push_back('\n');
        if (text.size() >= piece_size) flush();
    }
};

} // namespace

ListingEnd list_code(int fd, uint64_t start, uint64_t length, bool has_length, uint8_t mode) {
    ListingEnd end{0, 0, 0};
    uint64_t size = file_length(fd);
    uint64_t stop = size;
    if (has_length && start < size && length < size - start) stop = start + length;
    std::vector<uint8_t> bytes(piece_size + max_instruction_len);
    LineSink out;
    uint64_t held_from = start; // the offset of bytes[0]
    size_t held = 0;            // the bytes read and not yet listed
    uint64_t pos = start;
    char line[instruction_line_cap];
    while (pos < stop && out.error == 0) {
        // Keep a whole instruction's bytes ahead of pos, or all that is left of the range.
        uint64_t ahead = held_from + held - pos;
        if (ahead < max_instruction_len && held_from + held < stop) {
            size_t keep = static_cast<size_t>(ahead);
            memmove(bytes.data(), bytes.data() + (pos - held_from), keep);
            held_from = pos;
            uint64_t want = stop - (pos + keep);
            size_t n = want < piece_size ? static_cast<size_t>(want) : piece_size;
            int error = 0;
            size_t got = read_at(fd, pos + keep, bytes.data() + keep, n, &error);
            held = keep + got;
            if (got < n) { // an error, or the file shrank: list what came, then say so
                end.read_errno = error != 0 ? error : EIO;
                end.failed_at = pos + keep + got;
                stop = pos + keep + got;
            }
            if (held == 0) break;
            continue;
        }
        size_t at = static_cast<size_t>(pos - held_from);
        size_t n = static_cast<size_t>((held_from + held < stop ? held_from + held : stop) - pos);
        Instruction in = decode_instruction(bytes.data() + at, n, pos, mode);
        out.line(line, instruction_line(in, pos, line));
        pos += in.length;
    }
    out.flush();
    end.write_errno = out.error;
    return end;
}
