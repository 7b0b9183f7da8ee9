// The scan of one stretch of an open file for a pattern, forward or backward: large reads
// into a buffer of the caller's, each searched in memory (block_match), the pattern's
// length less one bytes carried from one read to the next so that a match across two is
// found, and the file's holes (as a DataMap tells them) not read. The whole search runs
// one of these for each of its steps, on one thread or on several. It knows nothing of
// the screen or the keys.
#pragma once

#include "block_match.h"
#include "data_map.h"

#include <cstddef>
#include <cstdint>

// The scan reads the file in pieces of this size; small enough that a piece is still in
// the processor's cache when it is searched.
constexpr size_t search_read_size = 128 << 10;

// The bytes a scan needs for its reads: a page in front for the bytes carried into a
// forward read, the read (at its place in a page), and room behind for those carried
// below a backward one. Page-aligned.
constexpr size_t scan_page = 4096;
constexpr size_t scan_buffer_size = 2 * scan_page + search_read_size + scan_page;

// The first (or with backward the last) occurrence of the needle that lies wholly in
// [lo, hi) of the file fd, which map covers; buffer holds scan_buffer_size bytes. False
// when there is none; a read that fails ends the scan with false and its errno in *error,
// which is left alone otherwise.
bool scan_piece(int fd, uint64_t lo, uint64_t hi, const Needle& nd, bool backward,
                const DataMap& map, uint8_t* buffer, uint64_t* hit, int* error);
