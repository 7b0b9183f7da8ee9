// Times the dump's row builders on one thread, outside the dump: the same random bytes
// made into text by each builder the processor has, so that the gain of the vector
// builders over the plain one can be read off, in both character columns.
// Usage: quillmor_rows_bench MIB
// Prints one line per column and builder: MB/s of input and the ratio to plain, each the
// median [min-max] of passes that take turns with plain's, so that a slow moment falls on both.

#include "dump_rows.h"
#include "dump_text.h"
#include "monotonic_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t text_room = 1 << 18; // text made between two resets, as the dump writes it
constexpr int runs = 5;

// Nanoseconds of one pass over data with the builder in use.
uint64_t one_pass(const std::vector<uint8_t>& data, bool utf8, std::vector<char>& out) {
    const uint64_t start = now_ns();
    size_t used = 0;
    for (size_t i = 0; i < data.size(); i += dump_block_size) {
        if (used + dump_block_text_max > out.size()) used = 0;
        used += dump_sector(data.data() + i, i, utf8, out.data() + used);
    }
    return now_ns() - start;
}

// The numbers as "median [min-max]", each with the format given (one %f).
std::string spread(std::vector<double> v, const std::string& format) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    const std::string whole = format + " [" + format + "-" + format + "]";
    char s[96];
    snprintf(s, sizeof s, whole.c_str(), median, v.front(), v.back());
    return s;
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
    std::vector<RowBuilder> builders;
    for (RowBuilder how : {RowBuilder::plain, RowBuilder::ssse3, RowBuilder::avx2})
        if (use_row_builder(how)) builders.push_back(how);
    printf("%-9s %-8s %-24s %s\n", "column", "builder", "MB/s", "vs plain");
    for (bool utf8 : {false, true}) {
        // ns[b][r]: builder b's time in pass r; the builders take turns in each pass.
        std::vector<std::vector<double>> ns(builders.size());
        for (int r = 0; r < runs; ++r)
            for (size_t b = 0; b < builders.size(); ++b) {
                use_row_builder(builders[b]);
                ns[b].push_back(static_cast<double>(one_pass(data, utf8, out)));
            }
        for (size_t b = 0; b < builders.size(); ++b) {
            std::vector<double> mbps, ratio;
            for (int r = 0; r < runs; ++r) {
                mbps.push_back(static_cast<double>(data.size()) * 1000 / ns[b][r]);
                ratio.push_back(ns[0][r] / ns[b][r]);
            }
            printf("%-9s %-8s %-24s %s%s\n", utf8 ? "UTF-8" : "raw", row_builder_name(builders[b]),
                   spread(mbps, "%.1f").c_str(), spread(ratio, "%.2f").c_str(),
                   builders[b] == widest ? "   (the dump's)" : "");
        }
    }
    use_row_builder(widest);
    return 0;
}
