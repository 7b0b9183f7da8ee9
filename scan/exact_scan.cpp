// The forward scan with case in one call: the file's data mapped, then one piece_scan over
// the whole stretch with a buffer of its own.

#include "exact_scan.h"

#include "pattern_scan.h"

bool find_in_file(int fd, uint64_t start, uint64_t end, const uint8_t* pattern, size_t n,
                  uint64_t* hit, int* error) {
    return find_pattern_in_file(fd, start, end, SearchPattern{pattern, n, false}, false, hit,
                                error);
}

bool use_search_vector_width(bool widest) {
    return use_widest_match(widest);
}
