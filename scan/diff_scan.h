// The scan of two open files side by side for the first or last place where they differ
// (or agree), as fast as the processor and the system's reads allow: what the compare's
// F9 and Shift-F9 run step by step. It knows nothing of the screen or the keys.
#pragma once

#include <cstddef>
#include <cstdint>

// The first place p in [from, to), or with backward the last, where the byte of fd_a at
// p and the byte of fd_b at p are equal (equal true) or differ (equal false); both files
// must hold every byte below to. False when there is none; a read that fails, or a file
// that came to its end before to, ends the scan with false and the errno in *error (0
// after a plain miss, or for a file that ended early).
bool find_in_pair(int fd_a, int fd_b, uint64_t from, uint64_t to, bool equal, bool backward,
                  uint64_t* at, int* error);

// Chooses the vector width of the compare: AVX2 where the processor has it (the default),
// or none. Both find the same; returns whether AVX2 is in use.
bool use_compare_avx2(bool wanted);
