// The real program in patch mode, started from a shell with a dump on its standard input:
// our own dumps edited at random and xxd's, what it refuses, and which bytes it writes,
// proved by making every write to the other bytes fail (see io_faults.h).

#include "patch_mode.h"
#include "test_files.h"
#include "test_process.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string quillmor = QUILLMOR_BIN;

// Runs a bash command line with no terminal anywhere and LC_ALL=C unless the command sets
// it; standard output and error captured unless the command redirects them itself.
RunResult run_shell(const std::string& command, const std::string& where = ".") {
    return run_command("cd " + shell_quote(where) + " && LC_ALL=C bash -c " + shell_quote(command) +
                       " </dev/null");
}

// The words that make every write to file fail and every other call go through.
std::string faults_for(const std::string& file, const std::string& faults) {
    if (faults.empty()) return "";
    return "QUILLMOR_FAULT_PATH=" + shell_quote(file) + " QUILLMOR_FAULTS=" + shell_quote(faults) +
           " LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) + " ASAN_OPTIONS=verify_asan_link_order=0 ";
}

// quillmor OPTION FILE < INPUT, in dir, with the faults given for FILE.
RunResult patch(const std::string& dir, const std::string& file, const std::string& input,
                const std::string& faults = "", const std::string& option = "r") {
    return run_shell("cd " + shell_quote(dir) + " && " + faults_for(file, faults) +
                     shell_quote(quillmor) + " " + shell_quote(option) + " " + shell_quote(file) +
                     " <" + shell_quote(input));
}

// Faults that fail every write to a byte where before and after agree: a patch that
// succeeds under them wrote only the bytes that changed.
std::string only_changes_writable(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after) {
    std::string faults;
    for (size_t i = 0; i < before.size();) {
        size_t j = i;
        while (j < before.size() && before[j] == after[j]) ++j;
        if (j > i) faults += "write=" + std::to_string(i) + "-" + std::to_string(j) + " ";
        i = j + 1;
    }
    return faults;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::vector<uint8_t> every_byte_twice() {
    std::vector<uint8_t> bytes(512);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// A run's new bytes: never zero, and different at neighbouring offsets, so that a byte
// compared with the wrong one is seen.
uint8_t new_byte(uint64_t pos) {
    return static_cast<uint8_t>(pos % 251 + 1);
}

// Rows of a dump giving the new bytes of [offset, offset + len), 16 to a row.
std::string rows_for(uint64_t offset, uint64_t len) {
    std::string text;
    char head[32];
    for (uint64_t row = offset; row < offset + len; row += 16) {
        snprintf(head, sizeof head, "%08llx: ", static_cast<unsigned long long>(row));
        text += head;
        for (uint64_t p = row; p < offset + len && p < row + 16; ++p) {
            snprintf(head, sizeof head, "%02x", new_byte(p));
            text += head;
        }
        text += "\n";
    }
    return text;
}

// The bytes of [pos, pos + n) of a file, without reading the rest of it.
std::vector<uint8_t> bytes_at(const std::string& path, uint64_t pos, size_t n) {
    std::vector<uint8_t> bytes(n);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = pread(fd, bytes.data(), n, static_cast<off_t>(pos));
    close(fd);
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
}

int digit_value(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

class PatchMode : public ::testing::Test {
  protected:
    TempDir dir;
    std::string input(const std::string& text) const { return dir.file("input.txt", text); }
};

// Random files dumped under both locales, random hex digits of the dump changed to random
// digits of either case; the file must then hold exactly the changed bytes, written where
// they changed and nowhere else.
TEST_F(PatchMode, AnEditedDumpWritesTheEditedBytesAndNoOthers) {
    std::mt19937_64 rng(20261222);
    const size_t sizes[] = {1, 15, 16, 17, 255, 256, 300, 4097, 70001, 0x180009};
    const char digits[] = "0123456789abcdefABCDEF";
    for (size_t round = 0; round < std::size(sizes) * 2; ++round) {
        size_t size = sizes[round / 2];
        const char* locale = round % 2 ? "C.UTF-8" : "C";
        SCOPED_TRACE(testing::Message() << "size " << size << " " << locale);
        std::vector<uint8_t> before = pattern_bytes(size, static_cast<uint32_t>(round));
        std::string file = dir.file("f.bin", before);
        std::vector<std::string> lines =
            lines_of(run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) +
                               " d " + shell_quote(file))
                         .out);
        std::vector<uint8_t> after = before;
        for (int edit = 1 + static_cast<int>(rng() % 20); edit > 0; --edit) {
            size_t k = rng() % size;
            // The File: line and an empty one, then 19 lines a block: the column header,
            // an empty line, 16 rows of "XXXXXX  " and "XX " pairs, an empty line.
            std::string& row = lines[2 + k / 256 * 19 + 2 + k % 256 / 16];
            size_t at = 8 + 3 * (k % 16);
            row[at + rng() % 2] = digits[rng() % (sizeof digits - 1)];
            after[k] = static_cast<uint8_t>(digit_value(row[at]) << 4 | digit_value(row[at + 1]));
        }
        RunResult r =
            patch(dir.path, file, input(joined(lines)), only_changes_writable(before, after));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(file), after);
    }
}

// The zeros that fill a short last block up are the dump's, not the file's.
TEST_F(PatchMode, AnUnchangedDumpWritesNothing) {
    for (size_t size : {0, 1, 100, 256, 0x10001}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        std::vector<uint8_t> data = pattern_bytes(size, static_cast<uint32_t>(size));
        std::string file = dir.file("same.bin", data);
        std::string faults = "write=0-" + std::to_string(size + 1);
        for (const char* locale : {"C", "C.UTF-8"}) {
            std::string in = dir / "dump.txt";
            run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) + " d " +
                      shell_quote(file) + " >" + shell_quote(in));
            RunResult r = patch(dir.path, file, in, faults);
            EXPECT_EQ(r.err, "") << locale;
            EXPECT_EQ(r.status, 0) << locale;
        }
        EXPECT_EQ(read_file(file), data);
    }
}

// A coloured dump, as --color=always writes it for a pager, reads as the plain one: onto
// a file whose every byte differs, in both locales, it makes the file equal.
TEST_F(PatchMode, AColouredDumpPatchesAsThePlainOne) {
    const std::vector<uint8_t> data = every_byte_twice();
    std::vector<uint8_t> other(data.size());
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(~data[i]);
    const std::string source = dir.file("source.bin", data);
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const std::string file = dir.file("target.bin", other);
        const std::string in = dir / "coloured.txt";
        run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) +
                  " d --color=always " + shell_quote(source) + " >" + shell_quote(in));
        ASSERT_NE(read_text(in).find("\x1b[36m"), std::string::npos); // coloured indeed
        RunResult r = patch(dir.path, file, in);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(file), data);
    }
    // An escape that is no colour stays, and the line is none of a dump's.
    const std::string file = dir.file("target.bin", other);
    RunResult r = patch(dir.path, file, input("\x1b]0;title\a000000  41\n"));
    EXPECT_EQ(r.err, "quillmor: line 1: not a line of a hex dump\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(file), other);
}

TEST_F(PatchMode, XxdsDumpMakesAFileOfTheSameLengthEqual) {
    if (run_shell("command -v xxd").status != 0) GTEST_SKIP() << "xxd is not installed";
    std::string hex_text = "41 42 43 44  deadbeef 0123 4567 89ab cdef\n00000010: 4142  AB\n";
    std::vector<uint8_t> hex_looking(hex_text.begin(), hex_text.end());
    std::vector<std::vector<uint8_t>> contents = {pattern_bytes(1, 3), pattern_bytes(17, 4),
                                                  pattern_bytes(4000, 5), every_byte_twice(),
                                                  hex_looking};
    for (const std::vector<uint8_t>& data : contents) {
        for (const char* options :
             {"", "-u", "-c 7 -g 3", "-c 32 -g 1", "-g 0", "-g 4", "-g 8", "-c 10 -g 4"}) {
            SCOPED_TRACE(testing::Message() << data.size() << " bytes, xxd " << options);
            std::string source = dir.file("source.bin", data);
            std::vector<uint8_t> other(data.size());
            for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(~data[i]);
            std::string file = dir.file("target.bin", other);
            std::string in = dir / "xxd.txt";
            run_shell("xxd " + std::string(options) + " " + shell_quote(source) + " >" +
                      shell_quote(in));
            RunResult r = patch(dir.path, file, in);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(read_file(file), data);
        }
    }
}

// Every input refused, with its message: each begins with a good line, and nothing may
// have been written when the input is refused.
TEST_F(PatchMode, ABadInputIsRefusedWithItsLineAndNothingIsWritten) {
    std::vector<uint8_t> data = counting_bytes(0x20);
    std::string file = dir.file("t.bin", data);
    std::string own_dump = run_shell(shell_quote(quillmor) + " d t.bin", dir.path).out;
    std::vector<std::string> rows = lines_of(own_dump);
    std::vector<std::string> edited = rows; // a nonzero byte in the filler, at 20h
    edited[6].replace(8, 2, "01");
    std::vector<std::string> headless(rows.begin() + 2, rows.end()); // no File: size
    std::string larger_dump = // a dump of a longer file: its byte at 20h is the file's own
        run_shell(shell_quote(quillmor) + " d " +
                  shell_quote(dir.file("long.bin", counting_bytes(0x30))))
            .out;
    struct Case {
        std::string input, err;
    } cases[] = {
        {"00000000: ff\n\nhello\n", "quillmor: line 3: not a line of a hex dump\n"},
        {"00000000: ff\nxyz", "quillmor: line 2: not a line of a hex dump\n"},
        {"00000000: ff\n00G0: 41\n", "quillmor: line 2: the offset is not a hex number\n"},
        {"00000000: ff\n0 41\n",
         "quillmor: line 2: the offset is not followed by a colon or two blanks\n"},
        {"00000000: ff\n00000010: 414\n",
         "quillmor: line 2: a group of hex digits has an odd number of digits\n"},
        {"00000000: ff\n000010  41 42\n", "quillmor: line 2: the row ends before its 16th byte\n"},
        {"00000000: ff\n" + std::string(9000, '0') + "\n",
         "quillmor: line 2: the line is longer than 8192 characters\n"},
        {"00000000: ff\n0000001e: 41424344\n",
         "quillmor: t.bin: line 2: offset 20h is past the end of the file (20h bytes)\n"},
        {"00000000: ff\n00000100: 00\n",
         "quillmor: t.bin: line 2: offset 100h is past the end of the file (20h bytes)\n"},
        {"00000000: ff\nfffffffffffffff0: " + std::string(34, '0') + "\n",
         "quillmor: t.bin: line 2: offset FFFFFFFFFFFFFFF0h is past the end of the file (20h "
         "bytes)\n"},
        {"00000000: ff\n" + joined(edited),
         "quillmor: t.bin: line 8: offset 20h is past the end of the file (20h bytes)\n"},
        {"00000000: ff\n" + joined(headless),
         "quillmor: t.bin: line 6: offset 20h is past the end of the file (20h bytes)\n"},
        {"00000000: ff\n" + larger_dump,
         "quillmor: t.bin: line 2: the dump is of a file of 30h bytes, this one has 20h bytes\n"},
        {"00000000: 4142\n\n00000001: 43\n",
         "quillmor: line 3: offset 1h lies inside the bytes of line 1 (0h to 1h)\n"},
        {rows[4] + "\n" + "000008" + rows[4].substr(6) + "\n",
         "quillmor: line 2: offset 8h lies inside the bytes of line 1 (0h to Fh)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        RunResult r = patch(dir.path, "t.bin", input(c.input));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(file), data);
    }
}

TEST_F(PatchMode, AnEmptyInputWritesNothing) {
    std::string file = dir.file("t.bin", counting_bytes(0x20));
    RunResult r = patch(dir.path, "t.bin", input(""), "write=0-32");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A row that goes back over bytes given before (to the start of the row before it, or
// further) overrides them: the last row to give a byte decides it, and a byte given back
// its old value is not written.
TEST_F(PatchMode, TheLastRowToGiveAByteDecidesIt) {
    std::vector<uint8_t> data = counting_bytes(0x20);
    struct Case {
        std::string input;
        std::vector<uint8_t> changed; // offset, byte, offset, byte ...
    } cases[] = {
        {"0: 41\n0: 00\n", {}},
        {"1: 41\n0: 0001\n", {}},
        {"1: 4242\n0: 4143\n", {0, 0x41, 1, 0x43, 2, 0x42}},
        {"10: ff\n0: 00ee\n10: 10\n1f: 00\n", {1, 0xEE, 0x1F, 0}},
        {"18: aaaa\n8: bbbb\n", {8, 0xBB, 9, 0xBB, 0x18, 0xAA, 0x19, 0xAA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<uint8_t> after = data;
        for (size_t i = 0; i < c.changed.size(); i += 2) after[c.changed[i]] = c.changed[i + 1];
        std::string file = dir.file("t.bin", data);
        RunResult r = patch(dir.path, "t.bin", input(c.input), only_changes_writable(data, after));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(file), after);
    }
}

TEST_F(PatchMode, OnlyTheFirstCharacterOfTheOptionCounts) {
    for (const char* option : {"r", "R", "reverse", "Rx"}) {
        std::string file = dir.file("t.bin", counting_bytes(0x20));
        RunResult r = patch(dir.path, "t.bin", input("00000004: 6869\n"), "", option);
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(read_file(file)[4], 0x68) << option;
        EXPECT_EQ(read_file(file)[5], 0x69) << option;
    }
}

TEST_F(PatchMode, AFileThatCannotBeOpenedForWritingIsAFailedOpen) {
    std::string ro = dir.file("ro.bin", counting_bytes(0x20));
    ASSERT_TRUE(make_unwritable(ro));
    mkdir((dir / "sub").c_str(), 0700);
    struct Case {
        std::string name, reason;
    } cases[] = {
        {"missing.bin", "No such file or directory"},
        {"sub", "Is a directory"},
        {"ro.bin", geteuid() == 0 ? "Operation not permitted" : "Permission denied"},
        {"socket", "is a socket"},
    };
    ASSERT_TRUE(make_socket(dir / "socket"));
    for (const Case& c : cases) {
        RunResult r = patch(dir.path, c.name, input("00000000: ff\n"));
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error opening File '" + c.name + "'\nquillmor: " + c.name + ": " +
                             c.reason + "\n");
        EXPECT_EQ(r.status, 1);
    }
    EXPECT_EQ(read_file(ro), counting_bytes(0x20));
}

TEST_F(PatchMode, AnInputThatCannotBeReadIsReported) {
    std::string file = dir.file("t.bin", counting_bytes(0x20));
    RunResult r =
        run_shell(shell_quote(quillmor) + " r " + shell_quote(file) + " <" + shell_quote(dir.path));
    EXPECT_EQ(r.err, "quillmor: error reading the dump: Is a directory\n");
    EXPECT_EQ(r.status, 1);
}

// A closed standard input holds no dump, not an empty one: refused before the file is
// opened, as xxd -r and cat refuse it.
TEST_F(PatchMode, AClosedStandardInputIsAnError) {
    std::string file = dir.file("t.bin", counting_bytes(0x20));
    RunResult r = run_shell(shell_quote(quillmor) + " r " + shell_quote(file) + " <&-");
    EXPECT_EQ(r.err, "quillmor: error reading the dump: Bad file descriptor\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(file), counting_bytes(0x20));
}

// A name with a line feed, an Esc and a byte above 7Fh: the dump's File: line writes it
// with \xNN, patch mode reads that line back, and its messages write the name so too.
TEST_F(PatchMode, ADumpOfACraftedNameIsReadBack) {
    const std::string name = "a\nb\x1B[31m\xE9.bin", shown = "a\\x0Ab\\x1B[31m\\xE9.bin";
    std::vector<uint8_t> data = counting_bytes(0x20);
    std::string file = dir.file(name, data);
    std::vector<uint8_t> after = data;
    after[0x11] = 0xAB;
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::string dump = "File: " + shown + "    Size: 20h Bytes\n\n" +
                           "000010  10 AB 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F  "
                           "................\n";
        std::string quoted = shell_quote(name);
        std::string env = "LC_ALL=" + std::string(locale) + " ";
        RunResult r = run_shell(env + shell_quote(quillmor) + " r " + quoted + " <" +
                                    shell_quote(input(dump)),
                                dir.path);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(file), after);
        // Our own dump of it, changed back and read back.
        r = run_shell(env + shell_quote(quillmor) + " d " + quoted + " | sed 's/^000010  10 AB/" +
                          "000010  10 11/' | " + env + shell_quote(quillmor) + " r " + quoted,
                      dir.path);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(file), data);
        dir.file(name, data);
        r = run_shell(env + shell_quote(quillmor) + " r " + quoted + " <" +
                          shell_quote(input("000020: 41\n")),
                      dir.path);
        EXPECT_EQ(r.err, "quillmor: " + shown +
                             ": line 1: offset 20h is past the end of the file (20h bytes)\n");
        EXPECT_EQ(r.status, 1);
    }
}

// Reads and writes of the file that fail, and a write the system stores differently.
TEST_F(PatchMode, AFailedReadOrWriteOfTheFileIsReported) {
    struct Case {
        std::string faults, err;
        bool written; // whether the bytes reached the file all the same
    } cases[] = {
        {"read=16-17", "quillmor: t.bin: error reading at offset 10h: Input/output error\n", false},
        {"write=0x12-0x13",
         "quillmor: t.bin: error writing at offset 12h: Input/output error; nothing was written\n",
         false},
        {"corrupt=0x13-0x14",
         "quillmor: t.bin: error writing at offset 12h: the bytes read back differ from the bytes "
         "written\n",
         false},
        {"sync",
         "quillmor: t.bin: the bytes written could not be made durable: Input/output error\n",
         true},
    };
    std::vector<uint8_t> data = counting_bytes(0x20);
    std::vector<uint8_t> after = data;
    after[0x12] = 0xAB;
    after[0x13] = 0xCD;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        std::string file = dir.file("t.bin", data);
        RunResult r = patch(dir.path, "t.bin", input("00000012: abcd\n"), c.faults);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(file) == after, c.written);
    }
}

// A loop device over a file: a real block device, whose length comes from the device.
TEST_F(PatchMode, ABlockDeviceIsPatchedLikeAFile) {
    std::string backing = dir.file("disk.img", counting_bytes(0x20000));
    RunResult loop = run_command("losetup --find --show " + shell_quote(backing));
    if (loop.status != 0) GTEST_SKIP() << "no loop device here: " << loop.err;
    std::string device = loop.out.substr(0, loop.out.find('\n'));
    RunResult r = patch(dir.path, device, input("0001ff00: beef\n0001fffe: 0102\n"));
    RunResult past = patch(dir.path, device, input("00020000: 00\n"));
    run_command("losetup -d " + device);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(past.err, "quillmor: " + device +
                            ": line 1: offset 20000h is past the end of the file (20000h bytes)\n");
    std::vector<uint8_t> expected = counting_bytes(0x20000);
    expected[0x1FF00] = 0xBE;
    expected[0x1FF01] = 0xEF;
    expected[0x1FFFE] = 0x01;
    expected[0x1FFFF] = 0x02;
    EXPECT_EQ(read_file(backing), expected);
}

// The writes are read back a window at a time, where runs lie: runs close together in
// one read, a run that crosses from one window into the next compared in both, and runs
// far apart in two small reads. reread= fails reads made after the sync only, so that
// it shows what the read-back reads. Files of zeros, made sparse, with runs of new bytes.
TEST_F(PatchMode, TheBytesWrittenAreReadBackWhereTheyLie) {
    const uint64_t w = patch_window;
    struct Run {
        uint64_t offset, len;
    };
    std::vector<Run> every_other; // 256 one-byte runs from 100h
    for (uint64_t p = 0x100; p < 0x300; p += 2) every_other.push_back({p, 1});
    // Windows from the first run at 10h: the second run crosses into the second window by
    // 4 bytes, the third is longer than a window.
    std::vector<Run> crossing = {{0x10, 1}, {0x10 + w - 4, 8}, {0x10 + 2 * w, w + 0x20}};
    std::vector<Run> far_apart = {{0x10, 2}, {0xFFFFFF00, 2}};
    const std::string differ = "the bytes read back differ from the bytes written\n";
    const std::string eio = "Input/output error\n";
    struct Case {
        uint64_t size;         // the file's length in bytes
        std::vector<Run> runs; // the bytes the dump changes
        std::string faults;
        std::string err; // empty when the patch succeeds
    } cases[] = {
        {0x1000, every_other, "", ""},
        {0x1000, every_other, "corrupt=0x200-0x201", "at offset 200h: " + differ},
        {0x1000, every_other, "corrupt=0x2FE-0x2FF", "at offset 2FEh: " + differ},
        {0x1000, every_other, "reread=0x201-0x202", ""}, // between two runs
        {0x1000, every_other, "reread=0x180-0x181", "at offset 180h: " + eio},
        {0x1000, every_other, "cut=0x181",
         "at offset 182h: the bytes written could not be read "
         "back\n"},
        {4 * w, crossing, "", ""},
        {4 * w, crossing, "corrupt=0x100010-0x100011", "at offset 10000Ch: " + differ},
        {4 * w, crossing, "corrupt=0x10000C-0x10000D", "at offset 10000Ch: " + differ},
        {4 * w, crossing, "corrupt=0x30002F-0x300030", "at offset 200010h: " + differ},
        {4 * w, crossing, "reread=0x100012-0x100013", "at offset 10000Ch: " + eio},
        {4 * w, crossing, "cut=0x200020",
         "at offset 200010h: the bytes written could not be "
         "read back\n"},
        {0x100000000, far_apart, "reread=0x1000-0xFFFFF000", ""},
        {0x100000000, far_apart, "corrupt=0xFFFFFF01-0xFFFFFF02", "at offset FFFFFF00h: " + differ},
        {0x100000000, far_apart, "corrupt=0x11-0x12", "at offset 10h: " + differ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.size << " " << c.runs.size() << " runs " << c.faults);
        std::string file = dir.file("sparse.bin", "");
        ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(c.size)), 0);
        std::string dump;
        for (const Run& r : c.runs) dump += rows_for(r.offset, r.len);
        RunResult r = patch(dir.path, "sparse.bin", input(dump), c.faults);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "quillmor: sparse.bin: error writing " + c.err);
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
        if (!c.err.empty()) continue;
        for (const Run& run : c.runs) {
            std::vector<uint8_t> expected;
            for (uint64_t p = run.offset; p < run.offset + run.len; ++p)
                expected.push_back(new_byte(p));
            EXPECT_EQ(bytes_at(file, run.offset, run.len), expected) << std::hex << run.offset;
        }
        EXPECT_EQ(bytes_at(file, c.size - 1, 2).size(), 1u); // the length is the same
    }
}

// xxd's layouts whose digits read as the plain layout would give other bytes, made by the
// installed xxd: each refused with its line and what it is, before anything is written.
TEST_F(PatchMode, XxdsOtherLayoutsAreRefusedWithWhatTheyAre) {
    if (run_shell("command -v xxd").status != 0) GTEST_SKIP() << "xxd is not installed";
    const std::string text = "hello world, this is a test of xxd layouts!!\n";
    // Its first row reads the same either way round, so only the short last row tells.
    const std::string same_round = "aaaabbbbccccddddxyz";
    const std::string binary = "the groups are binary digits, as xxd -b writes them\n";
    const std::string decimal = "the offsets are decimal, as xxd -d writes them\n";
    const std::string little = "the groups are little-endian, as xxd -e writes them\n";
    struct Case {
        std::string data, command, err; // command: the dump of source.bin into the input
    } cases[] = {
        {text, "xxd -b source.bin", "line 1: " + binary},
        {text, "xxd -b -c 4 source.bin", "line 1: " + binary},
        {text, "xxd -b source.bin | cut -c 1-63", // no character column
         "line 2: offset 6h lies inside the bytes of line 1 (0h to 17h)\n"},
        {text, "xxd -d source.bin", "line 2: " + decimal},
        {text, "xxd -d -c 10 source.bin", "line 2: " + decimal},
        {text, "xxd -e source.bin", "line 1: " + little},
        {text, "xxd -e -g 8 source.bin", "line 1: " + little},
        {text, "xxd -e -g 2 source.bin", "line 1: " + little},
        {text.substr(0, 3), "xxd -e source.bin", "line 1: " + little}, // one short group
        {same_round, "xxd -e source.bin", "line 2: " + little},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " of " + std::to_string(c.data.size()) + " bytes");
        dir.file("source.bin", c.data);
        std::string zeros(c.data.size(), '\0');
        std::string file = dir.file("t.bin", zeros);
        std::string in = dir / "xxd.txt";
        ASSERT_EQ(run_shell(c.command + " >xxd.txt", dir.path).status, 0);
        RunResult r = patch(dir.path, "t.bin", in, "write=0-4096");
        EXPECT_EQ(r.err, "quillmor: " + c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(file), std::vector<uint8_t>(zeros.begin(), zeros.end()));
    }
}

// Our own dump names the size of the file it was made of: a dump of a file of another
// length is refused, one of a copy under another name is not.
TEST_F(PatchMode, OurDumpOfAFileOfAnotherSizeIsRefused) {
    std::vector<uint8_t> longer = pattern_bytes(0x30, 1), same = pattern_bytes(0x20, 2);
    dir.file("longer.bin", longer);
    dir.file("copy.bin", same);
    std::vector<uint8_t> data = counting_bytes(0x20);
    std::string file = dir.file("t.bin", data);
    RunResult r = run_shell(
        shell_quote(quillmor) + " d longer.bin | " + shell_quote(quillmor) + " r t.bin", dir.path);
    EXPECT_EQ(r.err, "quillmor: t.bin: line 1: the dump is of a file of 30h bytes, this one has "
                     "20h bytes\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(file), data);
    r = run_shell(shell_quote(quillmor) + " d copy.bin | " + shell_quote(quillmor) + " r t.bin",
                  dir.path);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(file), same);
}

// A write that fails after others: what was written before it is made durable, and the
// message says which bytes those are.
TEST_F(PatchMode, AWriteThatFailsMidwayTellsWhatWasWritten) {
    std::vector<uint8_t> data = counting_bytes(0x40);
    const std::string failed = "quillmor: t.bin: error writing at offset 20h: Input/output error; ";
    struct Case {
        std::string faults, err;
    } cases[] = {
        {"write=0x20-0x21", failed + "4 bytes from 2h to 11h were written before it and made "
                                     "durable\n"},
        {"write=0x20-0x21 sync", failed + "4 bytes from 2h to 11h were written before it but "
                                          "could not be made durable: Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        std::string file = dir.file("t.bin", data);
        RunResult r = patch(dir.path, "t.bin",
                            input("00000002: abcd\n00000010: abcd\n00000020: abcd\n"), c.faults);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        std::vector<uint8_t> after = data;
        after[2] = after[0x10] = 0xAB;
        after[3] = after[0x11] = 0xCD;
        EXPECT_EQ(read_file(file), after);
    }
}

// A file system too small for the bytes that fill the file's holes: the patch is refused
// before its first write, the file as it was, holes and all.
TEST_F(PatchMode, AFullFileSystemRefusesThePatchWithNothingWritten) {
    std::string mounted = dir / "small";
    mkdir(mounted.c_str(), 0700);
    if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1M") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    std::string file = dir.file("small/sparse.bin", "");
    ASSERT_EQ(truncate(file.c_str(), 4 << 20), 0);
    // The first run fits, the second does not: written in turn, the first would be.
    RunResult r =
        patch(mounted, "sparse.bin", input(rows_for(0x10, 0x10) + rows_for(1 << 20, 2 << 20)));
    struct stat st {};
    stat(file.c_str(), &st);
    std::vector<uint8_t> head = bytes_at(file, 0, 0x40), middle = bytes_at(file, 1 << 20, 0x40);
    umount2(mounted.c_str(), MNT_DETACH);
    EXPECT_EQ(r.err, "quillmor: sparse.bin: no room for the bytes that fill the hole at offset "
                     "100000h: No space left on device; nothing was written\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(head, std::vector<uint8_t>(0x40, 0));
    EXPECT_EQ(middle, std::vector<uint8_t>(0x40, 0));
    EXPECT_EQ(st.st_size, 4 << 20);
    EXPECT_EQ(st.st_blocks, 0); // the space reserved for the first run given back
}

// Whether process pid waits in a read of its standard input.
bool waits_on_standard_input(pid_t pid) {
    std::string syscall = read_text("/proc/" + std::to_string(pid) + "/syscall");
    return syscall.starts_with("0 0x0 ");
}

// quillmor r file with dump on a pipe: once the program has read and compared every line
// and waits for the input's end, meanwhile() runs (another writer at work), and then the
// input ends. The exit status, and standard error in *err.
template <typename Meanwhile>
int patch_with_writer_between(const std::string& file, const std::string& dump,
                              const std::string& err_path, Meanwhile meanwhile) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* argv[] = {quillmor.c_str(), "r", file.c_str(), nullptr};
    pid_t pid = 0;
    int spawned =
        posix_spawn(&pid, quillmor.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[0]);
    if (spawned != 0) {
        close(pipe_fds[1]);
        return -1;
    }
    bool sent = write(pipe_fds[1], dump.data(), dump.size()) == static_cast<ssize_t>(dump.size());
    for (int tries = 0; sent && tries < 2000; ++tries) { // up to 20 s under the sanitizers
        int unread = 0;
        if (ioctl(pipe_fds[1], FIONREAD, &unread) == 0 && unread == 0 &&
            waits_on_standard_input(pid))
            break;
        usleep(10000);
    }
    meanwhile();
    close(pipe_fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bytes between two changes go out in the same write as they, but never with the dump's
// idea of them: one that another program changed after the dump was read keeps its new
// value, whether it lies among the few unchanged bytes that the changes are gathered
// with or further between them.
TEST_F(PatchMode, AByteChangedByAnotherWriterBetweenTwoChangesIsKept) {
    struct Case {
        uint64_t first, second, other; // the two changed bytes and the other writer's
    } cases[] = {{0x10, 0x18, 0x14}, {0x100, 0x900, 0x500}, {0x100, 0x900, 0x101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.first << " " << c.second << " " << c.other);
        std::vector<uint8_t> data = counting_bytes(0x1000);
        std::string file = dir.file("t.bin", data);
        std::vector<uint8_t> wanted = data;
        wanted[c.first] = 0xA1;
        wanted[c.second] = 0xA2;
        dir.file("wanted.bin", wanted);
        std::string dump = run_shell(shell_quote(quillmor) + " d wanted.bin", dir.path).out;
        int status = patch_with_writer_between(file, dump, dir / "err.txt", [&] {
            int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
            uint8_t b = 0xEE;
            EXPECT_EQ(pwrite(fd, &b, 1, static_cast<off_t>(c.other)), 1);
            close(fd);
        });
        EXPECT_EQ(read_text(dir / "err.txt"), "");
        EXPECT_EQ(status, 0);
        wanted[c.other] = 0xEE;
        EXPECT_EQ(read_file(file), wanted);
    }
}

// The file's own bytes written again between two changes are read back too: one that the
// file stores otherwise is a failed write, told at the first byte of that write.
TEST_F(PatchMode, AnUnchangedByteWrittenWithTheChangesIsReadBack) {
    std::vector<uint8_t> data = counting_bytes(0x100);
    std::string file = dir.file("t.bin", data);
    RunResult r =
        patch(dir.path, "t.bin", input("00000010: aa\n00000020: bb\n"), "corrupt=0x18-0x19");
    EXPECT_EQ(r.err, "quillmor: t.bin: error writing at offset 10h: the bytes read back differ "
                     "from the bytes written\n");
    EXPECT_EQ(r.status, 1);
}

// A hole between two changes is not filled by the write that takes both: a block of the
// file that no change touches stays a hole.
TEST_F(PatchMode, AHoleBetweenTwoChangesStaysAHole) {
    std::string file = dir.file("sparse.bin", "");
    ASSERT_EQ(truncate(file.c_str(), 0x4000), 0);
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    off_t data = lseek(fd, 0, SEEK_DATA);
    close(fd);
    if (data >= 0) GTEST_SKIP() << "this file system keeps no holes";
    // The block from 1000h to 2000h lies between the changes, at most a page apart.
    RunResult r = patch(dir.path, "sparse.bin", input("00000fff: 41\n00002000: 42\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    off_t after_first = lseek(fd, 0x1000, SEEK_DATA);
    close(fd);
    EXPECT_EQ(after_first, 0x2000);
    std::vector<uint8_t> expected(0x4000);
    expected[0xFFF] = 0x41;
    expected[0x2000] = 0x42;
    EXPECT_EQ(read_file(file), expected);
}

// The peak resident memory of quillmor r file < input, in KiB, from the kernel's own count.
long peak_kib_of_patch(const std::string& file, const std::string& input) {
    std::string command = "exec " + shell_quote(quillmor) + " r " + shell_quote(file) + " <" +
                          shell_quote(input) + " 2>/dev/null";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Rows in any order cost memory for the changes, not for every byte given: a dump whose
// rows come reversed or shuffled stays near the same dump in rising offsets, every byte
// of an 8 MiB file changed. (Before, such a dump took about 27 times the file.)
TEST_F(PatchMode, MemoryFollowsTheChangesInAnyRowOrder) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the patch's";
#endif
    const uint64_t size = 8 << 20;
    std::vector<std::string> rows = lines_of(rows_for(0, size));
    std::string rising = input(joined(rows));
    std::vector<std::string> reversed(rows.rbegin(), rows.rend());
    std::string back = dir.file("reversed.txt", joined(reversed));
    std::mt19937 random(7);
    std::shuffle(rows.begin(), rows.end(), random);
    std::string shuffled = dir.file("shuffled.txt", joined(rows));
    std::vector<uint8_t> expected(size);
    for (uint64_t p = 0; p < size; ++p) expected[p] = new_byte(p);
    long peak[3];
    const std::string* inputs[] = {&rising, &back, &shuffled};
    for (int i = 0; i < 3; ++i) {
        std::string file = dir.file("zeros.bin", "");
        ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(size)), 0);
        peak[i] = peak_kib_of_patch(file, *inputs[i]);
        ASSERT_GT(peak[i], 0) << *inputs[i];
        EXPECT_EQ(read_file(file), expected) << *inputs[i];
    }
    const long changed_kib = static_cast<long>(size / 1024);
    EXPECT_LT(peak[1], peak[0] + 6 * changed_kib) << peak[0] << " KiB in rising offsets";
    EXPECT_LT(peak[2], peak[0] + 6 * changed_kib) << peak[0] << " KiB in rising offsets";
}

} // namespace
