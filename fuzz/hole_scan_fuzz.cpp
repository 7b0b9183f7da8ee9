// The search's scan and the dump over files with holes, which neither reads: any layout
// of holes and data (whole pages), any pattern of 1 to 80 bytes (often zeros, often cut
// from across a hole's edge), any start and end. The scan must give the first
// occurrence a plain scan of the bytes finds, and the dump the text of the bytes.

#include "dump_mode.h"
#include "dump_text.h"
#include "exact_scan.h"
#include "fuzz_support.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <vector>

static long long plain_find(const std::vector<uint8_t>& file, uint64_t start, uint64_t end,
                            const uint8_t* pattern, size_t n) {
    for (uint64_t at = start; at + n <= end; ++at)
        if (memcmp(file.data() + at, pattern, n) == 0) return static_cast<long long>(at);
    return -1;
}

// The text dump_file writes for fd, caught in a file in memory.
static std::string dumped(int fd) {
    static const int out = memfd_create("hole_scan_fuzz_out", 0);
    fuzz_check(out >= 0 && ftruncate(out, 0) == 0, "a file in memory for the text");
    int saved = dup(STDOUT_FILENO);
    dup2(out, STDOUT_FILENO);
    lseek(out, 0, SEEK_SET);
    DumpEnd end = dump_file(fd, "f");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    fuzz_check(end.read_errno == 0 && end.write_errno == 0, "the dump ends well");
    std::string text(static_cast<size_t>(lseek(out, 0, SEEK_END)), '\0');
    fuzz_check(pread(out, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
               "the text read back");
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("hole_scan_fuzz", 0);
    fuzz_check(fd >= 0, "a file in memory to scan");
    const size_t page = 4096;
    FuzzInput in{data, size};
    // Up to eight stretches, holes and data by turns, of 1 to 16 pages, or now and then of
    // up to 256 (past the size from which the dump has threads); the last may be cut
    // short of its last page.
    const bool long_ones = in.byte() % 16 == 0;
    const unsigned stretches = 1 + in.byte() % 8;
    const bool hole_first = in.byte() & 1;
    std::vector<uint8_t> file;
    std::vector<std::pair<size_t, size_t>> data_at; // where data stands, and how long
    for (unsigned i = 0; i < stretches; ++i) {
        size_t len = (1 + in.byte() % (long_ones ? 256 : 16)) * page;
        if (i + 1 == stretches) len -= in.byte() * 16u % page;
        bool hole = ((i & 1) == 0) == hole_first;
        if (!hole) data_at.push_back({file.size(), len});
        file.resize(file.size() + len, 0);
    }
    const uint8_t alphabet = in.byte(); // a small one, with zeros, makes partial matches abound
    for (auto [at, len] : data_at)
        for (size_t i = 0; i < len; ++i)
            file[at + i] = alphabet < 8 ? static_cast<uint8_t>((in.byte() + i) % (alphabet + 1))
                                        : static_cast<uint8_t>(1 + (in.byte() + i) % 255);
    fuzz_check(ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(file.size())) == 0,
               "the file's length");
    for (auto [at, len] : data_at)
        fuzz_check(pwrite(fd, file.data() + at, len, static_cast<off_t>(at)) ==
                       static_cast<ssize_t>(len),
                   "the file's data written");
    // A pattern cut from the file near a place (an edge, often), or zeros.
    const size_t n = 1 + in.byte() % 80;
    std::vector<uint8_t> pattern(n, 0);
    const uint64_t place = in.u64() % file.size();
    if (in.byte() % 3 != 0 && place + n <= file.size())
        memcpy(pattern.data(), file.data() + place, n);
    const uint64_t start = in.u64() % (file.size() + 1);
    const uint64_t end = start + in.u64() % (file.size() - start + 1);
    const long long want = plain_find(file, start, end, pattern.data(), n);
    uint64_t hit = 0;
    int error = -1;
    bool found = find_in_file(fd, start, end, pattern.data(), n, &hit, &error);
    fuzz_check(error == 0, "no read error");
    fuzz_check(found == (want >= 0), "found exactly when the plain scan finds");
    fuzz_check(!found || hit == static_cast<uint64_t>(want), "the first occurrence");
    if (in.byte() % 8 == 0) {
        const std::string text = dumped(fd);
        fuzz_check(text == dump_header("f", file.size()) +
                               dump_blocks(file.data(), file.size(), 0, false),
                   "the dump's text is that of the bytes");
    }
    return 0;
}
