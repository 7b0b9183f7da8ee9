// The template loader and the evaluator: any text as a .ksy, read over any bytes. The
// loader must refuse or load without a crash; a loaded template must answer every
// question within its bounds, and its answers must agree: the field found at a byte
// holds it, the next field starts after it, the previous one before it; the bytes
// asked about are the file's edges and the listed fields' first and last bytes.
//
// The input: two bytes giving the template text's length (big-endian), the text, then
// the file's bytes.

#include "fuzz_support.h"
#include "template_eval.h"
#include "template_load.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const size_t text_len =
        std::min<size_t>(static_cast<size_t>(in.byte()) << 8 | in.byte(), in.size);
    const std::string text(reinterpret_cast<const char*>(in.data), text_len);
    in.data += text_len;
    in.size -= text_len;
    const std::vector<uint8_t> bytes(in.data, in.data + in.size);

    TemplateLoad l = load_template(text, "fuzz.ksy");
    fuzz_check(!l.tmpl == !l.error.empty(), "a template or a refusal, never both");
    if (!l.tmpl) {
        fuzz_check(l.error.rfind("fuzz.ksy:", 0) == 0, "a refusal names the file");
        return 0;
    }
    ByteSource source;
    source.length = bytes.size();
    source.read = [&bytes](uint64_t offset, uint8_t* to, size_t n) -> size_t {
        if (offset >= bytes.size()) return 0;
        const size_t take = std::min<uint64_t>(n, bytes.size() - offset);
        memcpy(to, bytes.data() + offset, take);
        return take;
    };
    Structure s = make_structure(*l.tmpl, source, 0);
    std::vector<uint64_t> probes = {0, 1, bytes.size() / 2, bytes.size() ? bytes.size() - 1 : 0};
    list_fields(
        s,
        [&](const FieldEntry& e) {
            if (probes.size() < 64 && e.size > 0) {
                probes.push_back(e.offset);
                probes.push_back(e.offset + e.size - 1);
            }
        },
        20000);
    for (uint64_t x : probes) {
        if (const auto f = field_at(s, x))
            fuzz_check(f->offset <= x && x - f->offset < f->size, "the field holds the byte");
        if (const auto n = next_field_start(s, x))
            fuzz_check(*n > x, "the next field starts after");
        if (const auto p = previous_field_start(s, x))
            fuzz_check(*p < x, "the previous field starts before");
    }
    return 0;
}
