// An operation over the bytes of a range (Alt-X): a byte list combined with the bytes,
// repeated over the range from its first byte (xor, and, or, add, sub), each byte on its
// own (not, neg, shifts and rotations by 1 to 7 bits), or the byte order of each group of
// 2, 4 or 8 bytes reversed (swap16, swap32, swap64).
#pragma once

#include "scan_limits.h"

#include <cstddef>
#include <cstdint>

enum class ByteOp : uint8_t {
    xor_list,
    and_list,
    or_list,
    add_list,
    sub_list,
    not_bits,
    negate,
    shift_left,
    shift_right,
    rotate_left,
    rotate_right,
    swap16,
    swap32,
    swap64,
};

struct ByteOperation {
    ByteOp op;
    uint8_t list[max_pattern_len]; // the list operations' bytes
    size_t list_len;               //
    unsigned bits;                 // the shifts' and rotations' count, 1 to 7
};

// Whether op takes a byte list, a bit count.
bool takes_list(ByteOp op);
bool takes_bits(ByteOp op);

// The bytes of one group: 2, 4 or 8 for the swaps, else 1. A range's length, and every
// piece of it the operation is applied to but the last, is a multiple of it.
size_t operation_group(ByteOp op);

// The operation over n bytes that lie from_start bytes after the range's first byte
// (a multiple of the group), in place.
void apply_operation(const ByteOperation& o, uint8_t* bytes, size_t n, uint64_t from_start);
