// The dump's -a (--autoskip) through the real program: each whole block of zeros after
// the dump's first is the one line "*", the same by one thread, by many and over the holes
// of a sparse file; patch mode reads such a dump back, and refuses a "*" that follows no
// whole block of the dump's own rows.

#include "expected_dump.h"
#include "test_files.h"
#include "test_process.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const std::string quillmor = QUILLMOR_BIN;

RunResult run_shell(const std::string& command) {
    return run_command("LC_ALL=C bash -c " + shell_quote(command) + " </dev/null");
}

// The -a dump of the blocks of data from `from` on, built from the layout: the first
// block in full, every later block whose 256 bytes are all the file's and all zero as "*".
std::string skipped_dump(const std::string& path, const std::vector<uint8_t>& data, uint64_t from,
                         bool utf8) {
    std::string text = expected_header(path, data.size());
    for (uint64_t at = from; at < data.size(); at += 256) {
        const auto first = data.begin() + static_cast<long>(at);
        const auto last =
            data.begin() + static_cast<long>(std::min<uint64_t>(at + 256, data.size()));
        const bool zeros =
            last - first == 256 && std::all_of(first, last, [](uint8_t b) { return b == 0; });
        if (zeros && at != from)
            text += "*\n";
        else
            text += expected_blocks(std::vector<uint8_t>(first, last), at, utf8);
    }
    return text;
}

// Bytes with zero blocks at the start, alone, in runs, and a short zero block at the end.
std::vector<uint8_t> zeros_here_and_there(size_t size, uint32_t seed) {
    std::vector<uint8_t> data = pattern_bytes(size, seed);
    for (size_t at = 0; at + 256 <= size; at += 256)
        if (at / 256 % 7 == 0 || at / 256 % 7 == 3 || at / 256 % 7 == 4)
            std::fill_n(data.begin() + static_cast<long>(at), 256, 0);
    std::fill(data.end() - static_cast<long>(size % 256), data.end(), 0);
    return data;
}

TEST(DumpAutoskip, EachWholeBlockOfZerosAfterTheFirstIsOneStar) {
    TempDir dir;
    std::vector<uint8_t> data = zeros_here_and_there(0x1234, 5);
    data[0x6FF] = 1; // a block whose last byte alone is not zero is shown
    const std::string path = dir.file("zeros.bin", data);
    const std::string q = shell_quote(path);
    struct Case {
        std::string words;
        uint64_t from;
    } cases[] = {
        {"d -a " + q, 0},
        {"d --autoskip " + q, 0},
        {"D " + q + " -a -s 300", 0x300}, // a first block of zeros shown in full
        {"d -a -s 380 " + q, 0x300},
    };
    for (const Case& c : cases)
        for (bool utf8 : {false, true}) {
            SCOPED_TRACE(c.words + (utf8 ? " in UTF-8" : ""));
            RunResult r =
                run_shell((utf8 ? "LC_ALL=C.UTF-8 " : "") + shell_quote(quillmor) + " " + c.words);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, skipped_dump(path, data, c.from, utf8));
        }
    // In colour the stars are the same plain lines, the rest the coloured blocks.
    RunResult coloured = run_shell(shell_quote(quillmor) + " d -a --color=always " + q +
                                   " | sed 's/\\x1b\\[[0-9;]*m//g'");
    EXPECT_EQ(coloured.out, skipped_dump(path, data, 0, false));
    RunResult refused = run_shell(shell_quote(quillmor) + " r -a " + q);
    EXPECT_EQ(refused.err, "quillmor: option '--autoskip' does not go with patch mode\n"
                           "Try 'quillmor --help' for more information.\n");
    EXPECT_EQ(refused.status, 1);
}

// Large enough for the threads: the text of many threads, into a file and into a pipe,
// and over the holes of a sparse file, is the text one thread makes of the same bytes.
TEST(DumpAutoskip, ManyThreadsAndHolesGiveTheTextOfOneThread) {
    TempDir dir;
    const std::string out = dir / "out.txt"; // where each dump goes
    const std::vector<uint8_t> data = zeros_here_and_there(0x9A0123, 11);
    const std::string dense = dir.file("dense.bin", data);
    auto dump_to = [&](const std::string& how, const std::string& path, const std::string& to) {
        return run_shell(how + shell_quote(quillmor) + " d -a " + shell_quote(path) + to +
                         shell_quote(out) + "; exit ${PIPESTATUS[0]}");
    };
    const std::string want = skipped_dump(dense, data, 0, false);
    const std::pair<const char*, const char*> ways[] = {
        {"taskset -c 0 ", " >"}, // one processor: one thread
        {"", " >"},
        {"", " | cat >"},
    };
    for (const auto& [how, to] : ways) {
        SCOPED_TRACE(std::string(how) + to);
        RunResult r = dump_to(how, dense, to);
        EXPECT_TRUE(read_text(out) == want);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    for (uint64_t size : {uint64_t{(2 << 20) + 0x345}, uint64_t{(6 << 20) + 0x10}}) {
        SparseFile f = make_sparse_file(dir / "holes.bin", size);
        if (f.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
        const std::string copy = dir.file("holes.bin.copy", f.bytes); // no holes
        ASSERT_EQ(dump_to("taskset -c 0 ", copy, " >").status, 0);
        const std::string blocks = read_text(out).substr(expected_header(copy, size).size());
        for (const char* to : {" >", " | cat >"}) {
            SCOPED_TRACE(testing::Message() << "size " << size << to);
            RunResult r = dump_to("", f.path, to);
            EXPECT_TRUE(read_text(out) == expected_header(f.path, size) + blocks);
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
}

// d -a piped into r onto a copy changed in shown blocks and in skipped ones gives the
// file back.
TEST(DumpAutoskip, ADumpWithStarsPatchesAChangedCopyBack) {
    TempDir dir;
    std::vector<uint8_t> data = zeros_here_and_there(0x1234, 3);
    const std::string path = dir.file("orig.bin", data);
    std::vector<uint8_t> changed = data;
    for (size_t at : {0x10, 0x301, 0x3FF, 0x455, 0xB00, 0x1233}) changed[at] ^= 0x5A;
    const std::string copy = dir.file("copy.bin", changed);
    const std::string dumped = dir / "orig.dump";
    const std::string q = shell_quote(quillmor);
    RunResult r = run_shell("set -o pipefail; " + q + " d -a " + shell_quote(path) + " | tee " +
                            shell_quote(dumped) + " | " + q + " r " + shell_quote(copy));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(copy), data);
    EXPECT_NE(read_text(dumped).find("\n*\n*\n"), std::string::npos); // the stars were there
}

// A "*" anywhere but after a whole block of the dump's own rows (or after another "*"):
// the line named, status 1, nothing written.
TEST(DumpAutoskip, AStarThatFollowsNoWholeBlockIsRefused) {
    TempDir dir;
    std::vector<uint8_t> data = pattern_bytes(0x400, 4);
    std::fill_n(data.begin() + 0x100, 0x200, 0);
    const std::string path = dir.file("target.bin", data);
    std::vector<uint8_t> changed = data;
    changed[0x150] = 0x77; // what a wrongly taken "*" would write back
    changed[0x3F0] = 0x77;
    const std::string zero_row =
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\n";
    std::string rows15; // the first block's rows but its last
    for (uint64_t at = 0; at < 0xF0; at += 16) rows15 += expected_row(at, data.data() + at, false);
    const std::string header = expected_header(path, data.size());
    const std::string reason = ": a * line stands for a block of zeros only after a whole block\n";
    struct Case {
        const char* what;
        std::string dump;
        int line;
    } cases[] = {
        {"right after the header", header + "*\n", 3},
        {"after 15 rows of a block", header + expected_column_header + rows15 + "\n*\n", 21},
        {"after a block's rows out of order",
         header + expected_column_header + expected_row(0xF0, data.data() + 0xF0, false) + rows15 +
             "*\n",
         21},
        {"after xxd's rows", "", 0},
        {"after a row that follows a star",
         header + expected_blocks({data.begin(), data.begin() + 0x100}, 0, false) + "*\n" +
             "000200" + zero_row + "*\n",
         24},
    };
    // xxd -a writes "*" for rows of zeros it leaves out, however many.
    RunResult x = run_shell("xxd -a " + shell_quote(path));
    ASSERT_EQ(x.status, 0);
    cases[3].dump = x.out;
    const auto star = static_cast<long>(x.out.find("\n*\n") + 1); // where its "*" line begins
    cases[3].line = static_cast<int>(std::count(x.out.begin(), x.out.begin() + star, '\n')) + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = dir.file("copy.bin", changed);
        const std::string input = dir.file("input.dump", c.dump);
        RunResult r = run_shell(shell_quote(quillmor) + " r " + shell_quote(copy) + " <" +
                                shell_quote(input));
        EXPECT_EQ(r.err, "quillmor: line " + std::to_string(c.line) + reason);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(copy), changed);
    }
}

} // namespace
