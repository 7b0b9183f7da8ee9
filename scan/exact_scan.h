// The scan of an open file for a pattern of bytes, as fast as the processor and the file
// system allow: what the search (F2, F3) runs, step by step, and the benchmarks and the
// fuzzers drive alone.
#pragma once

#include <cstddef>
#include <cstdint>

// The scan reads the file in pieces of this size from its start position on; small
// enough that a piece is still in the processor's cache when it is searched.
constexpr size_t search_read_size = 128 << 10;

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
