// The one-call scan: the data of [start, end) mapped once, then one piece_scan.

#include "pattern_scan.h"

#include "block_match.h"
#include "data_map.h"
#include "piece_scan.h"
#include "scan_limits.h"

// One call at a time: every scan reuses this buffer and the map below, with no lock.
alignas(scan_page) static uint8_t scan_buffer[scan_buffer_size];
static DataMap scan_map;

bool find_pattern_in_file(int fd, uint64_t start, uint64_t end, SearchPattern pattern,
                          bool backward, uint64_t* hit, int* error) {
    if (error != nullptr) *error = 0;
    // The order matters: start >= end is ruled out before end - start, which would wrap; the
    // length limit keeps needle_of inside its arrays.
    if (pattern.n == 0 || pattern.n > max_pattern_len || start >= end || end - start < pattern.n)
        return false;
    Needle nd = needle_of(pattern.bytes, pattern.n, pattern.fold);
    map_data(fd, start, end, &scan_map);
    int failure = 0;
    bool found = scan_piece(fd, start, end, nd, backward, scan_map, scan_buffer, hit, &failure);
    if (error != nullptr) *error = failure;
    return found;
}

// The switch is shared with use_search_vector_width, so this changes find_in_file too.
bool use_search_scan_avx2(bool wanted) {
    return use_widest_match(wanted);
}
