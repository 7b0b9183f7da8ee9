// Times the field lookup on a big structure: 10,000,000 records of 107 bytes (one
// 1 GiB table) in a file, read through pread, each lookup a random byte of it asking
// which field holds it. The peer, measured in the same passes, is one pread of the
// record's bytes at the same place: the least any lookup must do.
// Usage: quillmor_fields_bench FILE LOOKUPS PASSES
// Prints the first lookup's time, then the lookups' and the reads' microseconds each and
// their ratio, each the median [min-max] of passes in which the two take turns.

#include "monotonic_clock.h"
#include "template_eval.h"
#include "template_load.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t records = 10000000;
constexpr uint64_t record_size = 107;

const char* table_template = R"(meta:
  id: table
  endian: le
seq:
  - id: count
    type: u4
  - id: records
    type: record
    repeat: expr
    repeat-expr: count
types:
  record:
    seq:
      - id: key
        type: u8
      - id: kind
        type: u1
        enum: kind
      - id: name
        type: str
        size: 30
        encoding: ASCII
      - id: points
        type: point
        repeat: expr
        repeat-expr: 4
    types:
      point:
        seq:
          - id: x
            type: s8
          - id: y
            type: u8
    enums:
      kind:
        0: empty
        1: full
)";

// The vector comes by value, so sorting it leaves the caller's passes in their order. It must not
// be empty, which main ensures by refusing a pass count below 1. Of four sorted values the median
// is the mean of the second and third; of five, the third.
std::string spread(std::vector<double> v, const char* format) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    // The format is used three times: "%.2f" grows into "%.2f [%.2f-%.2f]", so it must hold
    // exactly one conversion for a double.
    const std::string whole = std::string(format) + " [" + format + "-" + format + "]";
    char s[128];
    snprintf(s, sizeof s, whole.c_str(), median, v.front(), v.back());
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fputs("usage: quillmor_fields_bench FILE LOOKUPS PASSES\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    const long lookups = strtol(argv[2], nullptr, 10), passes = strtol(argv[3], nullptr, 10);
    // Text that is no number reads as 0 from strtol and is refused here too.
    if (fd < 0 || lookups <= 0 || passes <= 0) {
        fputs("quillmor_fields_bench: cannot open the file, or no lookups\n", stderr);
        return 2;
    }
    const off_t length = lseek(fd, 0, SEEK_END);
    // With at least 1,070,000,004 bytes, even the highest offset drawn below, 1,070,000,003, lies
    // inside the file.
    if (static_cast<uint64_t>(length) < 4 + records * record_size) {
        fputs("quillmor_fields_bench: the file is shorter than the table\n", stderr);
        return 2;
    }
    TemplateLoad l = load_template(table_template, "table.ksy");
    if (!l.tmpl) {
        fprintf(stderr, "%s\n", l.error.c_str());
        return 2;
    }
    ByteSource source;
    source.length = static_cast<uint64_t>(length);
    // A failed read is reported as 0 bytes. The descriptor is captured by value and must stay open
    // until the last lookup.
    source.read = [fd](uint64_t offset, uint8_t* to, size_t n) -> size_t {
        const ssize_t got = pread(fd, to, n, static_cast<off_t>(offset));
        return got < 0 ? 0 : static_cast<size_t>(got);
    };
    Structure s = make_structure(*l.tmpl, source, 0);
    // A fixed seed makes runs with the same arguments ask for the same offsets. It must not be 0,
    // since xorshift would then give 0 for ever.
    uint64_t x = 0x9E3779B97F4A7C15;
    // The state is captured by reference, so each pass continues the sequence rather than
    // repeating it. Adding 4 skips the count: a remainder of 0 gives offset 4.
    auto next_offset = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return 4 + x % (records * record_size);
    };
    const uint64_t t0 = now_ns();
    const auto first = field_at(s, next_offset());
    const uint64_t first_ns = now_ns() - t0;
    if (!first) {
        fprintf(stderr, "quillmor_fields_bench: no field found: %s\n", s.problem.c_str());
        return 1;
    }
    std::vector<double> ours, reads, ratio;
    // Adding up the results and printing the sum keeps the compiler from dropping the timed work.
    uint64_t checksum = 0;
    for (long p = 0; p < passes; ++p) {
        // The offsets are drawn before the clock starts, so their making is not timed, and both
        // loops go through the same list.
        std::vector<uint64_t> at(static_cast<size_t>(lookups));
        for (auto& a : at) a = next_offset();
        uint64_t start = now_ns();
        for (uint64_t a : at) checksum += field_at(s, a)->offset;
        const double lookup_us =
            static_cast<double>(now_ns() - start) / 1000.0 / static_cast<double>(lookups);
        start = now_ns();
        uint8_t buf[record_size];
        for (uint64_t a : at) {
            // The division rounds down to a whole step of 107 bytes: for a = 300, 296 / 107 is 2,
            // so the read starts at 4 + 214 = 218.
            const uint64_t record = 4 + (a - 4) / record_size * record_size;
            checksum +=
                static_cast<uint64_t>(pread(fd, buf, sizeof buf, static_cast<off_t>(record)));
        }
        const double read_us =
            static_cast<double>(now_ns() - start) / 1000.0 / static_cast<double>(lookups);
        ours.push_back(lookup_us);
        reads.push_back(read_us);
        // The ratio is taken within each pass, so its median need not equal the quotient of the
        // two medians printed.
        ratio.push_back(lookup_us / read_us);
    }
    printf("first lookup (reads the table's head): %.1f us; e.g. %s %s\n",
           static_cast<double>(first_ns) / 1000.0, first->path.c_str(), first->type.c_str());
    printf("lookup at a random byte   %s us\n", spread(ours, "%.2f").c_str());
    printf("pread of its record       %s us\n", spread(reads, "%.2f").c_str());
    printf("ratio lookup / pread      %s\n", spread(ratio, "%.1f").c_str());
    // The calls of spread sorted only copies. After this sort the slowest pass is last, and it
    // alone decides the verdict, which leaves the exit status at 0.
    std::sort(ours.begin(), ours.end());
    printf("aim: under 1000 us a lookup: %s (checksum %llu)\n",
           ours.back() < 1000 ? "met" : "MISSED", static_cast<unsigned long long>(checksum % 1000));
    close(fd);
    return 0;
}
