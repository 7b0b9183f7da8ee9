// The dump of standard input (quillmor d -) through the real program: the bytes of a pipe
// dumped as a file of their length under the name "-", with -s and -l as for a file, by
// one thread and by many; patch mode takes such a dump back onto the file the bytes came
// from; an input that cannot be read is told, with nothing on standard output.

#include "expected_dump.h"
#include "test_files.h"
#include "test_process.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const std::string quillmor = QUILLMOR_BIN;

RunResult run_shell(const std::string& command) {
    return run_command("LC_ALL=C bash -c " + shell_quote(command) + " </dev/null");
}

// The dump's text under the name "-" for the blocks of data from `from` up to `to`.
std::string dump_of_input(const std::vector<uint8_t>& data, uint64_t from, uint64_t to, bool utf8) {
    std::string text = expected_header("-", data.size());
    if (from >= data.size()) return text;
    const auto end = data.begin() + static_cast<long>(std::min<uint64_t>(to, data.size()));
    return text + expected_blocks({data.begin() + static_cast<long>(from), end}, from, utf8);
}

TEST(DumpOfStandardInput, IsTheDumpOfTheSameBytesInAFile) {
    TempDir dir;
    const std::string out = dir / "out.txt";
    for (size_t size : {0, 1, 256, 257, 0x1234, 0x5A0123}) {
        const std::vector<uint8_t> data = pattern_bytes(size, static_cast<uint32_t>(size));
        const std::string path = dir.file("bytes.bin", data);
        struct Way {
            std::string words;
            uint64_t from, to;
            bool utf8;
        } ways[] = {
            {"d -", 0, UINT64_MAX, false},
            {"d - -s 100 -l 20", 0x100, 0x200, false},
            {"D -l 1F0 -", 0, 0x200, true},
        };
        for (const Way& w : ways) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << w.words);
            RunResult r =
                run_shell("cat " + shell_quote(path) + " | " + (w.utf8 ? "LC_ALL=C.UTF-8 " : "") +
                          shell_quote(quillmor) + " " + w.words + " >" + shell_quote(out));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(read_text(out) == dump_of_input(data, w.from, w.to, w.utf8));
        }
    }
}

// printf ... | quillmor d - | quillmor r FILE: the dump of the bytes of a pipe patches the
// file they came from, changed meanwhile, back.
TEST(DumpOfStandardInput, PatchesTheFileItsBytesCameFromBack) {
    TempDir dir;
    const std::vector<uint8_t> data = pattern_bytes(0x777, 8);
    const std::string path = dir.file("orig.bin", data);
    std::vector<uint8_t> changed = data;
    for (size_t at : {0x0, 0x123, 0x776}) changed[at] ^= 0xFF;
    const std::string copy = dir.file("copy.bin", changed);
    const std::string q = shell_quote(quillmor);
    RunResult r = run_shell("set -o pipefail; cat " + shell_quote(path) + " | " + q + " d - | " +
                            q + " r " + shell_quote(copy));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(copy), data);
}

// An input that cannot be read, and no room for it: a message on standard error, status 1,
// and no dump, not even its header.
TEST(DumpOfStandardInput, AnInputThatCannotBeReadIsTold) {
    TempDir dir;
    struct Case {
        std::string command, err;
    } cases[] = {
        {shell_quote(quillmor) + " d - <" + shell_quote(dir.path),
         "quillmor: error reading standard input: Is a directory\n"},
        {shell_quote(quillmor) + " d - <&-",
         "quillmor: error reading standard input: Bad file descriptor\n"},
        {"echo hello | TMPDIR=" + shell_quote(dir / "missing") + " " + shell_quote(quillmor) +
             " d -",
         "quillmor: no temporary file for standard input: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        RunResult r = run_shell(c.command);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
