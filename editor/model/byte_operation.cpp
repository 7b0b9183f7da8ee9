/*
 * Changes a buffer in place by one of three loops: a repeating list, whole groups reversed, or
 * each byte alone. A range handled in pieces comes out as in one pass, since from_start sets where
 * the list resumes.
 */
#include "byte_operation.h"

#include <algorithm>

// Relies on the enumerators' order: the list operations come first, sub_list last.
bool takes_list(ByteOp op) {
    return op <= ByteOp::sub_list;
}

bool takes_bits(ByteOp op) {
    return op >= ByteOp::shift_left && op <= ByteOp::rotate_right;
}

size_t operation_group(ByteOp op) {
    switch (op) {
    case ByteOp::swap16: return 2;
    case ByteOp::swap32: return 4;
    case ByteOp::swap64: return 8;
    default: return 1;
    }
}

static uint8_t combined(ByteOp op, uint8_t b, uint8_t k) {
    switch (op) {
    case ByteOp::xor_list: return b ^ k;
    case ByteOp::and_list: return b & k;
    case ByteOp::or_list: return b | k;
    case ByteOp::add_list: return static_cast<uint8_t>(b + k);
    default: return static_cast<uint8_t>(b - k);
    }
}

static uint8_t changed(ByteOp op, uint8_t b, unsigned k) {
    switch (op) {
    case ByteOp::not_bits: return static_cast<uint8_t>(~b);
    case ByteOp::negate: return static_cast<uint8_t>(0u - b);
    case ByteOp::shift_left: return static_cast<uint8_t>(b << k);
    case ByteOp::shift_right: return static_cast<uint8_t>(b >> k);
    // The shifts work on int, and the cast drops what passed bit 7: 0x81 by 1 gives 0x102 | 0x01,
    // cut to 0x03.
    case ByteOp::rotate_left: return static_cast<uint8_t>(b << k | b >> (8 - k));
    default: return static_cast<uint8_t>(b >> k | b << (8 - k));
    }
}

void apply_operation(const ByteOperation& o, uint8_t* bytes, size_t n, uint64_t from_start) {
    if (takes_list(o.op)) {
        // With list_len 3 and from_start 512 the piece begins at list[2]; list_len must not be 0.
        size_t at = static_cast<size_t>(from_start % o.list_len);
        for (size_t i = 0; i < n; ++i) {
            bytes[i] = combined(o.op, bytes[i], o.list[at]);
            if (++at == o.list_len) at = 0;
        }
        return;
    }
    size_t group = operation_group(o.op);
    if (group > 1) {
        // A tail shorter than a group stays unchanged.
        for (size_t i = 0; i + group <= n; i += group) std::reverse(bytes + i, bytes + i + group);
        return;
    }
    for (size_t i = 0; i < n; ++i) bytes[i] = changed(o.op, bytes[i], o.bits);
}
