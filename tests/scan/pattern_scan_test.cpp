// The backward scan and the scan without case, against a plain reference: random files
// and patterns, matches across the large reads, and the text replies that ask for them.

#include "exact_scan.h"
#include "pattern_scan.h"
#include "reply_rules.h"
#include "test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {

bool same_byte(uint8_t file, uint8_t pattern, bool fold) {
    auto lower = [](uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; };
    return fold ? lower(file) == lower(pattern) : file == pattern;
}

// The scan as plainly as it can be said: the first (or last) start in [start, end) whose
// pattern lies wholly below end.
long long reference_find(const std::vector<uint8_t>& file, uint64_t start, uint64_t end,
                         const std::vector<uint8_t>& pattern, bool fold, bool backward) {
    long long found = -1;
    for (uint64_t at = start; at + pattern.size() <= end; ++at) {
        bool match = true;
        for (size_t i = 0; i < pattern.size() && match; ++i)
            match = same_byte(file[at + i], pattern[i], fold);
        if (match && !backward) return static_cast<long long>(at);
        if (match) found = static_cast<long long>(at);
    }
    return found;
}

// The scan with AVX2 and without, which must agree; the answer of the one with it.
long long scan(const std::string& path, uint64_t start, uint64_t end,
               const std::vector<uint8_t>& pattern, bool fold, bool backward) {
    int fd = open(path.c_str(), O_RDONLY);
    long long found[2];
    for (bool avx2 : {true, false}) {
        use_search_scan_avx2(avx2);
        uint64_t hit = 0;
        int error = -1;
        SearchPattern p{pattern.data(), pattern.size(), fold};
        found[avx2] = find_pattern_in_file(fd, start, end, p, backward, &hit, &error)
                          ? static_cast<long long>(hit)
                          : -1;
        EXPECT_EQ(error, 0);
    }
    use_search_scan_avx2(true);
    close(fd);
    EXPECT_EQ(found[true], found[false]) << "with and without AVX2";
    return found[true];
}

TEST(SearchScan, AgreesWithThePlainScanBothWaysWithAndWithoutCase) {
    std::mt19937 rng(20261224);
    TempDir dir;
    const char symbols[] = "aAbB~[{";
    for (int round = 0; round < 300; ++round) {
        // Now and then larger than a read, so that matches fall across reads.
        size_t size = round % 20 == 0 ? search_read_size + rng() % 5000 : rng() % 3000;
        size_t alphabet = 1 + rng() % (sizeof symbols - 1);
        std::vector<uint8_t> file(size);
        for (auto& b : file) b = static_cast<uint8_t>(symbols[rng() % alphabet]);
        std::string path = dir.file("r.bin", file);
        for (int q = 0; q < 10; ++q) {
            std::vector<uint8_t> pattern(1 + rng() % 12);
            for (auto& b : pattern) b = static_cast<uint8_t>(symbols[rng() % alphabet]);
            uint64_t start = size == 0 ? 0 : rng() % (size + 2);
            uint64_t end = start >= size ? size : start + rng() % (size + 1 - start);
            if (rng() % 2 == 0) end = size;
            bool fold = rng() % 2 == 0, backward = rng() % 2 == 0;
            ASSERT_EQ(scan(path, start, end, pattern, fold, backward),
                      reference_find(file, start, end, pattern, fold, backward))
                << "round " << round << " size " << size << " from " << start << " to " << end
                << " pattern length " << pattern.size() << (fold ? " without case" : "")
                << (backward ? " backward" : "");
        }
    }
}

TEST(SearchScan, FindsMatchesAcrossItsReadsFromTheEndDown) {
    const size_t block = search_read_size;
    TempDir dir;
    const std::vector<uint8_t> pattern = {'x', 'y', 'x', 'y', 'z', 'q'};
    for (size_t at : {size_t{0}, block - 5, block - 1, block, 2 * block - 3, 3 * block + 52}) {
        std::vector<uint8_t> file(3 * block + 64, 'x');
        std::copy(pattern.begin(), pattern.end(), file.begin() + static_cast<long>(at));
        // A near miss just above it, across the same read boundary.
        std::copy(pattern.begin(), pattern.end() - 1, file.begin() + static_cast<long>(at) + 7);
        std::string path = dir.file("big.bin", file);
        EXPECT_EQ(scan(path, 0, file.size(), pattern, false, true), static_cast<long long>(at))
            << at;
        EXPECT_EQ(scan(path, 0, at + 5, pattern, false, true), -1) << at; // ends past the end
    }
}

TEST(SearchScan, FoldsAsciiLettersOnly) {
    TempDir dir;
    const std::string text = "\xC4\xE4 [{ @` Quillmor";
    std::string path = dir.file("t.bin", std::vector<uint8_t>(text.begin(), text.end()));
    auto find = [&](const std::string& p) {
        return scan(path, 0, text.size(), std::vector<uint8_t>(p.begin(), p.end()), true, false);
    };
    EXPECT_EQ(find("quillMOR"), 9);
    EXPECT_EQ(find("\xE4\xE4"), -1); // bytes past ASCII are matched as they are
    EXPECT_EQ(find("{{"), -1);       // [ and { differ in the same bit as letters do
    EXPECT_EQ(find("@@"), -1);
    EXPECT_EQ(find("[{"), 3);
}

TEST(TextReply, ATildeAsksForNoCaseAndTwoForATilde) {
    struct Case {
        const char* reply;
        const char* pattern;
        bool fold;
    } cases[] = {
        {"abc", "abc", false}, {"~abc", "abc", true}, {"~~abc", "~abc", false}, {"~", "~", false},
        {"~~", "~", false},    {"a~", "a~", false},   {"~~~", "~~", false},     {"~A~", "A~", true},
    };
    for (const Case& c : cases) {
        uint8_t out[80];
        bool fold = !c.fold;
        size_t n = parse_text_reply(c.reply, strlen(c.reply), out, &fold);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.pattern) << c.reply;
        EXPECT_EQ(fold, c.fold) << c.reply;
    }
}

} // namespace
