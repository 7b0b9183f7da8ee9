// The dump's options through the real program: -s and -l choose the whole blocks that
// hold a range of bytes under the header of the whole file, by one thread and by many,
// and such a dump patches the file back; bad values are refused before anything opens.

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

// The dump's text for the blocks from..to (a multiple of 256, or past the end) of data.
std::string range_dump(const std::string& path, const std::vector<uint8_t>& data, uint64_t from,
                       uint64_t to, bool utf8) {
    std::string text = expected_header(path, data.size());
    if (from >= data.size()) return text;
    std::vector<uint8_t> part(data.begin() + static_cast<long>(from),
                              data.begin() +
                                  static_cast<long>(std::min<uint64_t>(to, data.size())));
    return text + expected_blocks(part, from, utf8);
}

TEST(DumpOptions, StartAndLengthDumpTheWholeBlocksThatHoldTheRange) {
    TempDir dir;
    std::vector<uint8_t> data = pattern_bytes(0x398, 7);
    const std::string path = dir.file("range.bin", data);
    const std::string q = shell_quote(path);
    struct Case {
        std::string words; // between d and the file, or around it
        uint64_t from, to;
    } cases[] = {
        {"d -s 100 -l 20 " + q, 0x100, 0x200},
        {"d -s 1F0 -l 20 " + q, 0x100, 0x300},
        {"d -s 0x1f0 -l 0x11 " + q, 0x100, 0x300},
        {"d -s 1F0 -l 10 " + q, 0x100, 0x200},
        {"d -s 300 " + q, 0x300, UINT64_MAX},
        {"d " + q + " -s 2FF", 0x200, UINT64_MAX},
        {"d -l 1 " + q, 0, 0x100},
        {"d -l 101 " + q, 0, 0x200},
        {"d -l 0 " + q, 0, 0},
        {"d -l FFFFFFFFFFFFFFFF -s 10 " + q, 0, UINT64_MAX},
        {"d -s 398 " + q, 0x398, UINT64_MAX},
        {"d -s 1000 -l 10 " + q, 0x1000, 0x1100},
        {"d -s100 --length=20 " + q, 0x100, 0x200},
        {"d --start 100 --color=never " + q, 0x100, UINT64_MAX},
        {"D -s 0 -- " + q, 0, UINT64_MAX},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(c.words + " " + locale);
            RunResult r = run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) +
                                    " " + c.words);
            EXPECT_EQ(r.out, range_dump(path, data, c.from, c.to, strcmp(locale, "C") != 0));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// A range large enough for the threads, starting and ending inside slices, into a file
// and into a pipe.
TEST(DumpOptions, ARangeOfALargeFileIsTheSameByManyThreads) {
    TempDir dir;
    std::vector<uint8_t> data = pattern_bytes(0x9A0123, 9);
    const std::string path = dir.file("large.bin", data);
    const std::string out = dir / "out.txt";
    struct Case {
        const char* words;
        uint64_t from, to;
    } cases[] = {
        {"-s 123456", 0x123400, UINT64_MAX},
        {"-s 123456 -l 600000", 0x123400, 0x723500},
        {"-l 5FFFFF", 0, 0x600000},
    };
    for (const Case& c : cases) {
        const std::string want = range_dump(path, data, c.from, c.to, false);
        for (const char* to : {" >", " | cat >"}) {
            SCOPED_TRACE(std::string(c.words) + to);
            RunResult r = run_shell(shell_quote(quillmor) + " d " + c.words + " " +
                                    shell_quote(path) + to + shell_quote(out));
            EXPECT_TRUE(read_text(out) == want);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// The header of a range keeps the file's size, so patch mode takes the dump back: as it
// is, it writes nothing; with a byte changed, that byte.
TEST(DumpOptions, ADumpOfARangePatchesTheFileBack) {
    TempDir dir;
    std::vector<uint8_t> data = pattern_bytes(0x1234, 3);
    const std::string path = dir.file("patched.bin", data);
    const std::string dumped = dir / "part.dump";
    RunResult r = run_shell(shell_quote(quillmor) + " d -s 456 -l 300 " + shell_quote(path) + " >" +
                            shell_quote(dumped) + " && " + shell_quote(quillmor) + " r " +
                            shell_quote(path) + " <" + shell_quote(dumped));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(path), data);
    // Row 000500's first pair becomes AB.
    r = run_shell("sed -i 's/^000500  ../000500  AB/' " + shell_quote(dumped) + " && " +
                  shell_quote(quillmor) + " r " + shell_quote(path) + " <" + shell_quote(dumped));
    EXPECT_EQ(r.status, 0) << r.err;
    data[0x500] = 0xAB;
    EXPECT_EQ(read_file(path), data);
}

// A value the options cannot take, or an option of the dump with another mode: a message
// on standard error, status 1, nothing written and nothing opened.
TEST(DumpOptions, BadValuesAreRefused) {
    TempDir dir;
    const std::string path = dir.file("some.bin", pattern_bytes(300));
    const std::string q = shell_quote(path);
    const std::string try_help = "Try 'quillmor --help' for more information.\n";
    const std::string hex = " wants a hex number of at most 16 digits, not ";
    struct Case {
        std::string words, err;
    } cases[] = {
        {"d -s xyz " + q, "quillmor: -s" + hex + "'xyz'\n"},
        {"d -s 1G " + q, "quillmor: -s" + hex + "'1G'\n"},
        {"d -s -1 " + q, "quillmor: -s" + hex + "'-1'\n"},
        {"d -s '' " + q, "quillmor: -s" + hex + "''\n"},
        {"d -s 0x " + q, "quillmor: -s" + hex + "'0x'\n"},
        {"d -l 10000000000000000 " + q, "quillmor: -l" + hex + "'10000000000000000'\n"},
        {"d -l ' 5' " + q, "quillmor: -l" + hex + "' 5'\n"},
        {"d --color=bad " + q, "quillmor: --color wants auto, always or never, not 'bad'\n"},
        {"d --color= " + q, "quillmor: --color wants auto, always or never, not ''\n"},
        {"d " + q + " -s", "quillmor: option '--start' requires an argument\n"},
        {"-s 10 " + q, "quillmor: option '--start' does not go with editing\n"},
        {"r -l 10 " + q, "quillmor: option '--length' does not go with patch mode\n"},
        {q + " --color=always", "quillmor: option '--color' does not go with editing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        RunResult r = run_shell(shell_quote(quillmor) + " " + c.words);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + try_help);
        EXPECT_EQ(r.status, 1);
    }
    // A zero-padded number is not too long.
    RunResult r = run_shell(shell_quote(quillmor) + " d -s 00000000000000000100 " + q);
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
