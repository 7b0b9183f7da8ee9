// The digests of a range against independent references on the same bytes: sha256sum,
// sha1sum and md5sum of the range cut out with tail and head, and Python's zlib.crc32.
// Ranges that cross the editor's 256-byte windows and the digests' own blocks, the whole
// file, an empty range and a sparse file, each kind alone and all four at once.

#include "base64_text.h"
#include "digest_references.h"
#include "range_digest.h"
#include "test_files.h"
#include "test_process.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string first_word(const std::string& text) {
    return text.substr(0, text.find_first_of(" \n"));
}

// Our digests of the range, the kinds given, or false with the run's errno in *error.
bool ours(const std::string& path, uint64_t first, uint64_t len, unsigned kinds, Digests* out,
          int* error = nullptr) {
    int fd = open(path.c_str(), O_RDONLY);
    bool ok = digest_range(fd, first, len, kinds, out, error);
    close(fd);
    return ok;
}

// Every kind of the range, all four in one run and each alone, against the references.
void expect_references(const std::string& path, uint64_t first, uint64_t len) {
    Digests all{};
    ASSERT_TRUE(ours(path, first, len, all_digests, &all));
    std::vector<std::string> references = reference_digests(path, first, len);
    for (uint8_t k = 0; k < digest_kind_count; ++k) {
        const std::string& expected = references[k];
        ASSERT_FALSE(expected.empty()) << digest_name(k) << "'s reference gave nothing";
        EXPECT_EQ(all.hex[k], expected)
            << digest_name(k) << " among all four, " << len << " bytes from " << first;
        Digests alone{};
        ASSERT_TRUE(ours(path, first, len, 1u << k, &alone));
        EXPECT_EQ(alone.hex[k], expected)
            << digest_name(k) << " alone, " << len << " bytes from " << first;
        for (uint8_t other = 0; other < digest_kind_count; ++other)
            if (other != k) {
                EXPECT_STREQ(alone.hex[other], "") << digest_name(other) << " was not asked for";
            }
    }
}

TEST(RangeDigest, AgreesWithTheReferencesOnRangesOfAFile) {
    TempDir dir;
    uint64_t size = 3 * digest_block_size + 4321;
    std::string path = dir.file("data.bin", pattern_bytes(size, 40));
    struct Case {
        uint64_t first, len;
    } cases[] = {
        {0x1F0, 0x321},                        // across windows of 256 bytes
        {0x12345, 2 * digest_block_size + 77}, // across the digests' blocks
        {0, size},                             // the whole file
        {size - 1, 1},                         // the last byte
        {0x100, 0},                            // nothing
    };
    for (const Case& c : cases) expect_references(path, c.first, c.len);
}

TEST(RangeDigest, CountsTheZerosOfASparseFilesHoles) {
    TempDir dir;
    SparseFile sparse = make_sparse_file(dir / "sparse.bin", 3 << 20);
    if (sparse.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
    expect_references(sparse.path, 0, sparse.bytes.size());
    expect_references(sparse.path, sparse.long_hole_from - 100,
                      sparse.long_hole_to - sparse.long_hole_from + 200);
}

TEST(RangeDigest, ARangePastTheFilesEndIsAFailedRead) {
    TempDir dir;
    uint64_t size = digest_block_size + 10;
    std::string path = dir.file("short.bin", pattern_bytes(size, 41));
    for (unsigned kinds : {all_digests, 1u << digest_sha256}) {
        Digests out{};
        int error = 0;
        EXPECT_FALSE(ours(path, 5, 3 * digest_block_size, kinds, &out, &error));
        EXPECT_EQ(error, EIO);
    }
}

TEST(RangeDigest, ARunDroppedMidwayStopsAndAStepAfterTheEndDoesNothing) {
    TempDir dir;
    std::string path = dir.file("data.bin", pattern_bytes(8 * digest_block_size, 42));
    int fd = open(path.c_str(), O_RDONLY);
    {
        DigestRun run = start_digests(fd, 0, 8 * digest_block_size, all_digests);
        EXPECT_TRUE(digest_step(run));
        EXPECT_TRUE(digest_step(run));
        EXPECT_EQ(run.done, 2 * digest_block_size);
        Digests out{};
        EXPECT_FALSE(finish_digests(run, &out)) << "two blocks of eight are no digest";
    }
    DigestRun run = start_digests(fd, 0, 10, 1u << digest_md5);
    EXPECT_FALSE(digest_step(run));
    EXPECT_FALSE(digest_step(run));
    EXPECT_EQ(run.done, 10u);
    Digests out{};
    EXPECT_TRUE(finish_digests(run, &out));
    EXPECT_EQ(out.hex[digest_md5], reference_digests(path, 0, 10)[digest_md5]);
    close(fd);
}

TEST(RangeDigest, NamesAsTheCommandLineTakesThem) {
    for (uint8_t k = 0; k < digest_kind_count; ++k) EXPECT_EQ(digest_by_name(digest_name(k)), k);
    EXPECT_EQ(digest_by_name("sha512"), digest_kind_count);
    EXPECT_EQ(digest_by_name(""), digest_kind_count);
}

TEST(RangeDigest, LinesAndBase64AsTheirReferencesGiveThem) {
    Digests d{};
    snprintf(d.hex[digest_crc32], digest_hex_cap, "8d167606");
    snprintf(d.hex[digest_sha1], digest_hex_cap, "c70439d946d7b64855b7458c54504165d8a46f40");
    EXPECT_EQ(digest_lines(d, (1u << digest_crc32) | (1u << digest_sha1)),
              "crc32 8d167606\nsha1 c70439d946d7b64855b7458c54504165d8a46f40\n");
    for (const std::string text : {"", "f", "fo", "foo", "crc32 8d167606\nmd5 x\n"})
        EXPECT_EQ(base64_text(text.data(), text.size()),
                  first_word(command_output("printf %s " + shell_quote(text) + " | base64 -w0")))
            << text;
}

} // namespace
