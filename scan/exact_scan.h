// The scan of an open file for a pattern of bytes in one call, forward and with case:
// what the benchmarks, the tests and the fuzzers drive alone. The search (F2, F3) runs
// the same scan in steps (search_run).
#pragma once

#include "piece_scan.h"

#include <cstddef>
#include <cstdint>

// The first occurrence of pattern (n bytes) that starts at or after start and ends
// at or before end in the file fd; false when there is none. Overlapping
// occurrences count. A read that fails ends the scan with false and its errno in
// *error (0 after a plain miss).
bool find_in_file(int fd, uint64_t start, uint64_t end, const uint8_t* pattern, size_t n,
                  uint64_t* hit, int* error = nullptr);

// Chooses the scan's vector width: the widest the processor has (the default), or
// the narrower one every x86-64 has. Both find the same; returns whether the widest
// is in use.
bool use_search_vector_width(bool widest);
