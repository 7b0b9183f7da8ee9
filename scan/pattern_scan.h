// The scan behind every search in one call: forward or backward, with the case of letters
// or without it, over the whole of a stretch of the file with a buffer of its own. The
// search (F2, F3) runs the same scan in steps, on several threads for a large file
// (search_run). It knows nothing of the screen or the keys.
#pragma once

#include <cstddef>
#include <cstdint>

// What a search looks for: the bytes, and whether an ASCII letter of them matches
// the same letter in the other case (a reply that began with ~).
struct SearchPattern {
    const uint8_t* bytes;
    size_t n;
    bool fold;
};

// An occurrence of pattern that starts at or after start and ends at or before end in
// the file fd: the first one, or with backward the last one. False when there is none.
// Overlapping occurrences count. A read that fails ends the scan with false and its
// errno in *error (0 after a plain miss).
bool find_pattern_in_file(int fd, uint64_t start, uint64_t end, SearchPattern pattern,
                          bool backward, uint64_t* hit, int* error = nullptr);

// Chooses the vector width of the scans here: AVX2 where the processor has it (the
// default), or the SSE2 every x86-64 has. Both find the same; returns whether AVX2 is in use.
bool use_search_scan_avx2(bool wanted);
