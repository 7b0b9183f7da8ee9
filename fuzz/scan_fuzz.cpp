// The file search's scan: any file, any pattern of 1 to 80 bytes, any start. Both
// vector widths must give the first occurrence that a plain byte-by-byte scan finds,
// also where the file's bytes stand across the scan's large reads.

#include "exact_scan.h"
#include "fuzz_support.h"

#include <cstring>
#include <sys/mman.h>
#include <vector>

static long long plain_find(const std::vector<uint8_t>& file, uint64_t start,
                            const uint8_t* pattern, size_t n) {
    for (uint64_t at = start; at + n <= file.size(); ++at)
        if (memcmp(file.data() + at, pattern, n) == 0) return static_cast<long long>(at);
    return -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("scan_fuzz", 0);
    fuzz_check(fd >= 0, "a file in memory to scan");
    FuzzInput in{data, size};
    const size_t n = 1 + in.byte() % 80;
    const uint8_t alphabet = in.byte(); // a small one makes partial matches abound
    // Where the input's bytes go: near the start, or just before a read ends.
    const size_t lead = (in.byte() & 1) ? search_read_size - in.byte() * 4 : in.byte();
    const uint64_t start_pick = in.u64();
    std::vector<uint8_t> pattern(n);
    for (uint8_t& b : pattern) b = alphabet < 8 ? in.byte() % (alphabet + 1) : in.byte();
    std::vector<uint8_t> file(lead + in.size, alphabet < 8 ? 0 : 0x41);
    for (size_t i = 0; i < in.size; ++i)
        file[lead + i] = alphabet < 8 ? in.data[i] % (alphabet + 1) : in.data[i];
    fuzz_check(ftruncate(fd, 0) == 0 &&
                   pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()),
               "the file written");
    const uint64_t start = start_pick % (file.size() + 2);
    const long long want = plain_find(file, start, pattern.data(), n);
    for (bool widest : {true, false}) {
        use_search_vector_width(widest);
        uint64_t hit = 0;
        int error = -1;
        bool found = find_in_file(fd, start, file.size(), pattern.data(), n, &hit, &error);
        fuzz_check(error == 0, "no read error");
        fuzz_check(found == (want >= 0), "found exactly when the plain scan finds");
        fuzz_check(!found || hit == static_cast<uint64_t>(want), "the first occurrence");
    }
    return 0;
}
