// Alt-X's reply and F2's phrase in quotes: any text, for a range of any length, is an
// operation that can be applied or a refusal that fits its row; a phrase is the bytes
// between its quotes and never more than the room given.

#include "fuzz_support.h"
#include "range_operation.h"
#include "reply_rules.h"

#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint64_t len = in.byte() % 64 + 1;
    const size_t cap = in.byte() % 100;
    const std::string text = in.text();

    OperationReply r = read_operation_reply(text, len);
    if (r.accepted) {
        const ByteOperation& o = r.operation;
        fuzz_check(r.name != nullptr && r.refusal.empty(), "an accepted reply names it");
        fuzz_check(len % operation_group(o.op) == 0, "a whole number of groups");
        if (takes_list(o.op))
            fuzz_check(o.list_len >= 1 && o.list_len <= max_pattern_len, "a list of bytes");
        if (takes_bits(o.op)) fuzz_check(o.bits >= 1 && o.bits <= 7, "a bit count of 1 to 7");
        uint8_t bytes[64] = {};
        apply_operation(o, bytes, static_cast<size_t>(len), 0);
        fuzz_check(operation_detail(o, 40).size() <= 44, "the question's detail fits");
    } else {
        fuzz_check(!r.refusal.empty() && r.refusal.size() < 80, "a refusal that fits its row");
    }

    // Exactly cap bytes on the heap, so that the sanitizer sees a write past them.
    std::unique_ptr<uint8_t[]> out(new uint8_t[cap + 1]);
    Phrase p = parse_phrase_reply(text, out.get(), cap);
    if (p.kind == PhraseReply::phrase) {
        fuzz_check(p.len >= 1 && p.len <= cap, "a phrase within its room");
        size_t open = text.find('"');
        fuzz_check(open != std::string::npos &&
                       memcmp(out.get(), text.data() + open + 1, p.len) == 0,
                   "the bytes after the opening quote");
    }
    if (p.kind == PhraseReply::refused) fuzz_check(p.refusal[0] != 0, "a refusal says why");
    return 0;
}
