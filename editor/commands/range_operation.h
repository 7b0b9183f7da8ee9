// Alt-X: an operation over the marked range's bytes, asked for by name and operand (a
// byte list, a bit count, or nothing), then written after one question through the range
// write, as a fill is; F7 takes it back.
#pragma once

#include "byte_operation.h"

#include <cstdint>
#include <string>

void range_operation_prompt();

// A reply to Alt-X read for a range of range_len bytes: the operation, or why not (a row's
// text, at most 79 characters).
struct OperationReply {
    bool accepted;
    ByteOperation operation;
    const char* name;    // as the question names it: "Xor"
    std::string notice;  // what the list's rules read otherwise than it may look (row 23)
    std::string refusal; // why it is refused (row 22)
};
OperationReply read_operation_reply(const std::string& line, uint64_t range_len);

// " with DE,AD,BE,EF", " by 3" or "": what the question says after the offsets, in at
// most width columns (a long list shown in part, with "...", down to " with ..." when
// even its first byte has no room).
std::string operation_detail(const ByteOperation& o, size_t width);
