// The search in steps as the editor runs it, on one thread and split over threads, against
// a plain reference: matches across the edges of the threads' pieces, the first occurrence
// in file order when several pieces hold one (the last going backward), holes at the
// pieces' edges and letters in either case there.

#include "search_run.h"
#include "test_files.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr uint64_t piece = split_piece;
constexpr uint64_t file_size = 20 * piece; // past split_from: searched by threads

bool same_byte(uint8_t file, uint8_t pattern, bool fold) {
    auto lower = [](uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; };
    return fold ? lower(file) == lower(pattern) : file == pattern;
}

// The first (or last) start in [from, to) whose pattern lies wholly below to.
long long reference_find(const std::vector<uint8_t>& file, uint64_t from, uint64_t to,
                         const std::string& pattern, bool fold, bool backward) {
    const size_t n = pattern.size();
    auto match_at = [&](uint64_t at) {
        for (size_t i = 0; i < n; ++i)
            if (!same_byte(file[at + i], static_cast<uint8_t>(pattern[i]), fold)) return false;
        return true;
    };
    if (to - from < n) return -1;
    if (!backward) {
        for (uint64_t at = from; at + n <= to; ++at)
            if (match_at(at)) return static_cast<long long>(at);
        return -1;
    }
    for (uint64_t at = to - n + 1; at-- > from;)
        if (match_at(at)) return static_cast<long long>(at);
    return -1;
}

long long run_search(int fd, uint64_t from, uint64_t to, const std::string& pattern, bool fold,
                     bool backward, unsigned threads) {
    SearchRun run;
    SearchPattern p{reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size(), fold};
    begin_search(&run, fd, from, to, p, backward, threads);
    while (search_goes_on(&run)) {
    }
    EXPECT_EQ(run.error, 0);
    return run.found ? static_cast<long long>(run.hit) : -1;
}

// The file of the cases: holes, but data of ys for 8 KiB on both sides of every edge
// between two pieces, except at the edges of pieces 8 and 10: data of xs ends right at
// the first and begins right at the second, holes on their other sides.
struct PieceFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

void put(PieceFile& f, int fd, uint64_t at, const std::string& text) {
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(text.size()));
    memcpy(f.bytes.data() + at, text.data(), text.size());
}

PieceFile piece_file(const TempDir& dir,
                     const std::vector<std::pair<uint64_t, std::string>>& puts) {
    PieceFile f{dir / "pieces.bin", std::vector<uint8_t>(file_size, 0)};
    int fd = open(f.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(file_size)), 0);
    const std::string ys(8192, 'y'), xs(8192, 'x');
    for (uint64_t k = 1; k < file_size / piece; ++k) {
        if (k == 8)
            put(f, fd, k * piece - xs.size(), xs);
        else if (k == 10)
            put(f, fd, k * piece, xs);
        else
            put(f, fd, k * piece - ys.size(), ys + ys);
    }
    for (const auto& [at, text] : puts) put(f, fd, at, text);
    close(fd);
    return f;
}

struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, std::string>> puts;
    std::string pattern;
    bool fold, backward;
    uint64_t from, to; // to 0: the file's end
    long long want;
};

const std::string long_one(max_pattern_len, 'Q');
const std::string zeros16(16, '\0');

const Case cases[] = {
    {"across an edge",
     {{3 * piece - 4, "QUILLMOR"}},
     "QUILLMOR",
     false,
     false,
     0,
     0,
     static_cast<long long>(3 * piece - 4)},
    {"the longest pattern from an edge's last byte",
     {{5 * piece - 1, long_one}},
     long_one,
     false,
     false,
     0,
     0,
     static_cast<long long>(5 * piece - 1)},
    {"first in file order of hits in three pieces",
     {{9 * piece + 100, "QUILLMOR"}, {6 * piece - 2, "QUILLMOR"}, {17 * piece, "QUILLMOR"}},
     "QUILLMOR",
     false,
     false,
     0,
     0,
     static_cast<long long>(6 * piece - 2)},
    {"the next after the first",
     {{9 * piece + 100, "QUILLMOR"}, {6 * piece - 2, "QUILLMOR"}, {17 * piece, "QUILLMOR"}},
     "QUILLMOR",
     false,
     false,
     6 * piece - 1,
     0,
     static_cast<long long>(9 * piece + 100)},
    {"backward: the last of three",
     {{9 * piece + 100, "QUILLMOR"}, {6 * piece - 2, "QUILLMOR"}, {17 * piece, "QUILLMOR"}},
     "QUILLMOR",
     false,
     true,
     0,
     0,
     static_cast<long long>(17 * piece)},
    {"backward: the last one that ends by the end",
     {{9 * piece + 100, "QUILLMOR"}, {6 * piece - 2, "QUILLMOR"}, {17 * piece, "QUILLMOR"}},
     "QUILLMOR",
     false,
     true,
     0,
     17 * piece + 7,
     static_cast<long long>(9 * piece + 100)},
    {"backward across an edge",
     {{12 * piece - 3, "QUILLMOR"}, {2 * piece, "QUILLMOR"}},
     "QUILLMOR",
     false,
     true,
     0,
     0,
     static_cast<long long>(12 * piece - 3)},
    {"data into a hole at an edge",
     {},
     std::string("xxxx") + std::string(4, '\0'),
     false,
     false,
     0,
     0,
     static_cast<long long>(8 * piece - 4)},
    {"a hole into data at an edge, backward",
     {},
     std::string(4, '\0') + "xxxx",
     false,
     true,
     0,
     0,
     static_cast<long long>(10 * piece - 4)},
    {"zeros of a hole that begins at an edge",
     {},
     zeros16,
     false,
     false,
     8 * piece - 100,
     0,
     static_cast<long long>(8 * piece)},
    {"backward, zeros of a hole that ends at an edge",
     {},
     zeros16,
     false,
     true,
     0,
     10 * piece + 100,
     static_cast<long long>(10 * piece - 16)},
    {"without case across an edge",
     {{7 * piece - 5, "QuIlLmOr"}, {9 * piece, "quillmor"}},
     "QUILLmor",
     true,
     false,
     0,
     0,
     static_cast<long long>(7 * piece - 5)},
    {"without case backward across an edge",
     {{14 * piece - 1, "qUILLMOR"}, {3 * piece, "QUILLMOR"}},
     "Quillmor",
     true,
     true,
     0,
     0,
     static_cast<long long>(14 * piece - 1)},
};

TEST(SplitSearch, FindsWhatOneThreadAndAPlainScanFindAtThePiecesEdges) {
    TempDir dir;
    for (const Case& c : cases) {
        PieceFile f = piece_file(dir, c.puts);
        int fd = open(f.path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        uint64_t to = c.to == 0 ? file_size : c.to;
        long long want = reference_find(f.bytes, c.from, to, c.pattern, c.fold, c.backward);
        EXPECT_EQ(want, c.want) << c.what << ": the case itself";
        for (unsigned threads : {1u, 2u, 0u})
            EXPECT_EQ(run_search(fd, c.from, to, c.pattern, c.fold, c.backward, threads), want)
                << c.what << " on " << threads << " threads (0: every processor)";
        close(fd);
    }
}

// More stretches of data than the map of the file's data keeps: past its last one, the
// holes are read as data, and the answers stay those of a plain scan.
TEST(SplitSearch, FindsWhatAPlainScanFindsPastTheStretchesTheMapKeeps) {
    TempDir dir;
    const uint64_t page = 4096, pages = 2 * (DataMap::most + 100);
    std::vector<uint8_t> bytes(pages * page, 0);
    std::string path = dir / "stretches.bin";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    for (uint64_t p = 0; p < pages; p += 2) // data and a hole by turns, a page each
        memset(bytes.data() + p * page, 'y', page);
    memcpy(bytes.data() + (pages - 2) * page + 100, "QUILLMOR", 8);
    for (uint64_t p = 0; p < pages; p += 2)
        ASSERT_EQ(pwrite(fd, bytes.data() + p * page, page, static_cast<off_t>(p * page)),
                  static_cast<ssize_t>(page));
    const std::string zeros(16, '\0');
    struct Query {
        std::string pattern;
        bool backward;
        uint64_t from;
    } queries[] = {
        {"QUILLMOR", false, 0},
        {"QUILLMOR", true, 0},
        {zeros, false, (pages - 3) * page},
        {zeros, true, 0},
        {std::string("yyyy") + zeros, false, (pages - 4) * page},
    };
    for (const Query& q : queries) {
        long long want = reference_find(bytes, q.from, bytes.size(), q.pattern, false, q.backward);
        EXPECT_NE(want, -1);
        EXPECT_EQ(run_search(fd, q.from, bytes.size(), q.pattern, false, q.backward, 1), want)
            << q.pattern.size() << " bytes from " << q.from;
    }
    close(fd);
}

} // namespace
