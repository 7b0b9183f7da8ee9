// Times the dump's row builders on one thread, outside the dump: the same random bytes
// made into text by each builder the processor has, so that the gain of the vector
// builders over the plain one can be read off, in both character columns.
// Usage: quillmor_rows_bench MIB
// Prints one line per column and builder: MB/s of input and the ratio to plain.

#include "dump_rows.h"
#include "file_dump.h"
#include "monotonic_clock.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t text_room = 1 << 18; // text made between two resets, as the dump writes it
constexpr int runs = 5;

// Nanoseconds of the best of runs passes over data with the builder in use.
uint64_t best_pass(const std::vector<uint8_t>& data, bool utf8, std::vector<char>& out) {
    uint64_t best = UINT64_MAX;
    for (int r = 0; r < runs; ++r) {
        const uint64_t start = now_ns();
        size_t used = 0;
        for (size_t i = 0; i < data.size(); i += dump_block_size) {
            if (used + dump_block_text_max > out.size()) used = 0;
            used += dump_sector(data.data() + i, i, utf8, out.data() + used);
        }
        const uint64_t ns = now_ns() - start;
        if (ns < best) best = ns;
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const long mib = argc == 2 ? strtol(argv[1], nullptr, 10) : 0;
    if (mib <= 0) {
        fputs("usage: quillmor_rows_bench MIB\n", stderr);
        return 2;
    }
    std::vector<uint8_t> data(static_cast<size_t>(mib) << 20);
    uint64_t x = 0x9E3779B97F4A7C15;
    for (uint8_t& b : data) { // xorshift: the same bytes every run
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 32);
    }
    std::vector<char> out(text_room + dump_block_text_max);
    const RowBuilder widest = widest_row_builder();
    printf("%-9s %-8s %10s %9s\n", "column", "builder", "MB/s", "vs plain");
    for (bool utf8 : {false, true}) {
        uint64_t plain_ns = 0;
        for (RowBuilder how : {RowBuilder::plain, RowBuilder::ssse3, RowBuilder::avx2}) {
            if (!use_row_builder(how)) continue;
            const uint64_t ns = best_pass(data, utf8, out);
            if (how == RowBuilder::plain) plain_ns = ns;
            printf("%-9s %-8s %10.1f %8.2fx%s\n", utf8 ? "UTF-8" : "raw", row_builder_name(how),
                   static_cast<double>(data.size()) * 1000 / static_cast<double>(ns),
                   static_cast<double>(plain_ns) / static_cast<double>(ns),
                   how == widest ? "   (the dump's)" : "");
        }
    }
    return 0;
}
