// The search's work inside bytes already in memory: the first or the last place in a
// block where a pattern stands, with or without the case of ASCII letters. Two bytes
// of the pattern, the rarest, are compared with vector instructions at 64 starts at a
// time before the whole pattern is compared. It knows nothing of files.
#pragma once

#include "scan_limits.h"

#include <cstddef>
#include <cstdint>

// A pattern made ready for the block scans: the two anchor places every candidate start
// must match, each as (byte | mask) == value, the mask 20h for a letter when folding.
struct Needle {
    uint8_t bytes[max_pattern_len]; // the pattern, letters in lower case when folding
    uint8_t masks[max_pattern_len]; // 20h for a letter when folding, else 0
    size_t n;                       // 1 to max_pattern_len
    bool fold;                      // some letter of it matches in either case
    bool all_zero;                  // a hole matches it
    size_t at1, at2;                // the anchors' places
};

// The needle of pattern's n bytes (1 to max_pattern_len).
Needle needle_of(const uint8_t* pattern, size_t n, bool fold);

// The first (first_match) or last (last_match) start in block, whose have bytes all may
// be read, where the whole pattern stands; null when there is none.
const uint8_t* first_match(const uint8_t* block, size_t have, const Needle& nd);
const uint8_t* last_match(const uint8_t* block, size_t have, const Needle& nd);

// Chooses the vector width: AVX2 where the processor has it (widest, the default), or
// SSE2, which every x86-64 has. Both find the same; returns whether AVX2 is in use.
bool use_widest_match(bool widest);
