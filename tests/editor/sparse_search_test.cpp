// The scan over files with holes, which it does not read: every match a plain scan of
// the bytes finds, also where a pattern stands across a hole's edge or is all zeros,
// while a read inside the long hole would fail; the same where the system cannot tell
// holes (and the scan reads them), and on a block device, which has none.

#include "exact_scan.h"
#include "io_faults.h"
#include "pattern_scan.h"
#include "test_files.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

long long reference_find(const std::vector<uint8_t>& file, uint64_t start, uint64_t end,
                         const std::vector<uint8_t>& pattern) {
    for (uint64_t at = start; at + pattern.size() <= end; ++at)
        if (memcmp(file.data() + at, pattern.data(), pattern.size()) == 0)
            return static_cast<long long>(at);
    return -1;
}

struct Query {
    std::vector<uint8_t> pattern;
    uint64_t start, end;
};

// Patterns cut from the bytes around every edge between data and hole, of lengths from
// one byte to the longest, at every shift across the edge; runs of zeros of those
// lengths; and starts and ends inside holes, before edges and at them.
std::vector<Query> queries_for(const std::vector<uint8_t>& bytes) {
    std::vector<uint64_t> edges;
    for (uint64_t i = 1; i < bytes.size(); ++i)
        if ((bytes[i] == 0) != (bytes[i - 1] == 0)) edges.push_back(i);
    const uint64_t size = bytes.size();
    std::vector<Query> queries;
    for (size_t n : {1, 2, 3, 16, 79, 80}) {
        for (uint64_t e : edges)
            for (uint64_t shift :
                 {uint64_t{0}, uint64_t{1}, uint64_t{n / 2}, uint64_t{n - 1}, uint64_t{n}})
                if (e >= shift && e - shift + n <= size) {
                    std::vector<uint8_t> p(bytes.begin() + static_cast<long>(e - shift),
                                           bytes.begin() + static_cast<long>(e - shift + n));
                    queries.push_back({p, 0, size});
                    queries.push_back({p, e - shift, size});     // a start right on it
                    queries.push_back({p, e - shift + 1, size}); // and just past it
                    queries.push_back({p, 0, e - shift + n});    // an end right after it
                }
        std::vector<uint8_t> zeros(n, 0);
        for (uint64_t start : {uint64_t{0}, uint64_t{3}, edges[0] + 1, edges[1] - n, edges[1] + 2,
                               edges[4] - 1, edges[5], size - n - 1})
            queries.push_back({zeros, start, size});
        queries.push_back({zeros, edges[2], edges[2] + n - 1}); // the end cuts it short
    }
    return queries;
}

void expect_plain_answers(int fd, const std::vector<uint8_t>& bytes, const char* what) {
    for (const Query& q : queries_for(bytes)) {
        uint64_t hit = 0;
        int error = -1;
        bool found =
            find_in_file(fd, q.start, q.end, q.pattern.data(), q.pattern.size(), &hit, &error);
        long long want = reference_find(bytes, q.start, q.end, q.pattern);
        ASSERT_EQ(found ? static_cast<long long>(hit) : -1, want)
            << what << ": " << q.pattern.size() << " bytes from " << q.start << " to " << q.end;
        ASSERT_EQ(error, 0) << what;
    }
}

TEST(SparseScan, FindsWhatAPlainScanFindsWithoutReadingTheHoles) {
    TempDir dir;
    SparseFile f = make_sparse_file(dir / "holes.bin", (3 << 20) + 0x345);
    if (f.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
    char faults[64];
    snprintf(faults, sizeof faults, "read=0x%llx-0x%llx",
             static_cast<unsigned long long>(f.long_hole_from + 4096),
             static_cast<unsigned long long>(f.long_hole_to - 4096)); // what starts near it is read
    int fd = open(f.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        FaultsOn reads_fail(f.path, faults);
        expect_plain_answers(fd, f.bytes, "holes skipped");
    }
    {
        FaultsOn holes_unknown(f.path, "noholes");
        expect_plain_answers(fd, f.bytes, "holes read");
    }
    close(fd);
}

bool same_without_case(const uint8_t* a, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] &&
            !((a[i] | 0x20) >= 'a' && (a[i] | 0x20) <= 'z' && (a[i] ^ 0x20) == b[i]))
            return false;
    return true;
}

// The last match, and the first without case, as a plain scan finds them: for each query,
// what find_pattern_in_file must answer backward and then forward without case.
std::vector<std::pair<long long, long long>> other_ways_answers(const std::vector<Query>& queries,
                                                                const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<long long, long long>> answers;
    for (const Query& q : queries) {
        const size_t n = q.pattern.size();
        long long last = -1, first_without_case = -1;
        for (uint64_t at = q.end - n + 1; last < 0 && at-- > q.start;)
            if (memcmp(bytes.data() + at, q.pattern.data(), n) == 0)
                last = static_cast<long long>(at);
        for (uint64_t at = q.start; first_without_case < 0 && at + n <= q.end; ++at)
            if (same_without_case(bytes.data() + at, q.pattern.data(), n))
                first_without_case = static_cast<long long>(at);
        answers.emplace_back(last, first_without_case);
    }
    return answers;
}

void expect_answers_other_ways(int fd, const std::vector<Query>& queries,
                               const std::vector<std::pair<long long, long long>>& answers,
                               const char* what) {
    for (size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        for (bool backward : {true, false}) {
            uint64_t hit = 0;
            int error = -1;
            SearchPattern p{q.pattern.data(), q.pattern.size(), !backward};
            bool found = find_pattern_in_file(fd, q.start, q.end, p, backward, &hit, &error);
            ASSERT_EQ(found ? static_cast<long long>(hit) : -1,
                      backward ? answers[i].first : answers[i].second)
                << what << (backward ? " backward: " : " without case: ") << q.pattern.size()
                << " bytes from " << q.start << " to " << q.end;
            ASSERT_EQ(error, 0) << what;
        }
    }
}

TEST(SparseScan, BackwardAndWithoutCaseItFindsWhatAPlainScanFindsWithoutReadingTheHoles) {
    TempDir dir;
    SparseFile f = make_sparse_file(dir / "holes.bin", (3 << 20) + 0x345);
    if (f.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
    char faults[64];
    snprintf(faults, sizeof faults, "read=0x%llx-0x%llx",
             static_cast<unsigned long long>(f.long_hole_from + (128 << 10)),
             static_cast<unsigned long long>(f.long_hole_to - (128 << 10)));
    const std::vector<Query> queries = queries_for(f.bytes);
    const auto answers = other_ways_answers(queries, f.bytes);
    int fd = open(f.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        FaultsOn reads_fail(f.path, faults);
        expect_answers_other_ways(fd, queries, answers, "holes skipped");
    }
    {
        FaultsOn holes_unknown(f.path, "noholes");
        expect_answers_other_ways(fd, queries, answers, "holes read");
    }
    close(fd);
}

TEST(SparseScan, ABlockDeviceIsReadWhole) {
    TempDir dir;
    SparseFile f = make_sparse_file(dir / "disk.img", 3 << 20);
    if (f.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
    AttachedLoop loop(f.path);
    if (loop.path.empty()) GTEST_SKIP() << "no loop device can be had here (it takes root)";
    int fd = open(loop.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    expect_plain_answers(fd, f.bytes, "block device");
    close(fd);
}

} // namespace
