// The real program in dump mode, started from a shell with files, pipes, /dev/full and
// both kinds of locale, its output compared byte for byte with text built from the
// layout.

#include "expected_dump.h"
#include "test_files.h"
#include "test_process.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string quillmor = QUILLMOR_BIN;

// Runs a bash command line with no terminal anywhere and LC_ALL=C unless the command
// sets it: standard input from /dev/null, standard output and error captured unless
// the command redirects them itself.
// The status is the exit status, or 128 + the signal that ended the shell's command.
RunResult run_shell(const std::string& command) {
    return run_command("LC_ALL=C bash -c " + shell_quote(command) + " </dev/null");
}

// quillmor OPTION FILE under the locale given.
RunResult dump(const std::string& option, const std::string& file, const char* locale = "C") {
    return run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) + " " +
                     shell_quote(option) + " " + shell_quote(file));
}

// What a reader sees that splices the text of `quillmor d path` onward without copying
// it, into pipes it holds until the dump has ended and only then reads: a page the dump
// has handed to its pipe must keep its bytes while the dump goes on. status gets the
// exit status, -1 when the program did not run to its end.
std::string read_spliced_onward(const std::string& path, int* status) {
    *status = -1;
    int out[2];
    if (pipe(out) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const char* env[] = {"LC_ALL=C", nullptr};
        execle(quillmor.c_str(), quillmor.c_str(), "d", path.c_str(), nullptr, env);
        _exit(127);
    }
    close(out[1]);
    std::vector<int> held;     // both ends of each pipe the text was spliced into, in order
    for (bool full = true;;) { // whether the last of them takes no more
        pollfd ready{out[0], POLLIN, 0};
        poll(&ready, 1, -1);
        const bool fresh = full;
        if (fresh) {
            int hold[2];
            if (pipe(hold) != 0) break;
            fcntl(hold[1], F_SETPIPE_SZ, 1 << 20); // fewer pipes where it is granted
            held.insert(held.end(), hold, hold + 2);
        }
        ssize_t n = splice(out[0], nullptr, held.back(), nullptr, 1 << 20, SPLICE_F_NONBLOCK);
        full = n < 0 && errno == EAGAIN && !fresh;
        if (n <= 0 && !full) break; // the end, or a failure
    }
    close(out[0]);
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
        *status = WEXITSTATUS(wait_status);
    std::string text;
    for (size_t i = 0; i < held.size(); i += 2) {
        close(held[i + 1]);
        char buf[1 << 16];
        for (ssize_t n; (n = read(held[i], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        close(held[i]);
    }
    return text;
}

class DumpMode : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(DumpMode, TheWorkedExample) {
    std::string path = dir.file("DEMO.TXT", std::string("DEMO FILE\r\n"));
    std::string expected =
        "File: DEMO.TXT    Size: Bh Bytes\n"
        "\n"
        "OFFSET  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  0123456789ABCDEF\n"
        "\n"
        "000000  44 45 4D 4F 20 46 49 4C 45 0D 0A 00 00 00 00 00  DEMO FILE.......\n";
    for (const char* offset :
         {"000010", "000020", "000030", "000040", "000050", "000060", "000070", "000080", "000090",
          "0000A0", "0000B0", "0000C0", "0000D0", "0000E0", "0000F0"})
        expected += std::string(offset) +
                    "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\n";
    expected += "\n";
    for (const char* locale : {"C", "C.UTF-8"}) {
        RunResult r = run_shell("cd " + shell_quote(dir.path) + " && LC_ALL=" + locale + " " +
                                shell_quote(quillmor) + " d DEMO.TXT");
        EXPECT_EQ(r.out, expected) << locale;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(dump("d", path).out, expected_dump(path, read_file(path), false));
}

TEST_F(DumpMode, SizesAroundBlocksAndReads) {
    for (size_t size : {0, 1, 255, 256, 257, 0x10000, 0x10001, 0x10000 + 0x1FF, 0x30064}) {
        std::vector<uint8_t> data = pattern_bytes(size, static_cast<uint32_t>(size) + 3);
        std::string path = dir.file("sized.bin", data);
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " " << locale);
            RunResult r = dump("d", path, locale);
            EXPECT_EQ(r.out, expected_dump(path, data, strcmp(locale, "C") != 0));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        }
    }
}

// Into a pipe the dump writes in pieces of the pipe's size, which it raises first; the
// text is the same, across many pieces and with a reader slower than the writer. Where
// the program may have huge pages the pipe gets the pages of text, else writes; the
// programs started here inherit the choice.
TEST_F(DumpMode, ThroughAPipeTheTextIsTheSame) {
    std::vector<uint8_t> data = pattern_bytes(0x180123, 11); // some 9 MB of text, 8.5 MB raw
    std::string path = dir.file("piped.bin", data);
    std::string out = dir.path + "/out.txt";
    for (int no_huge_pages : {0, 1}) {
        ASSERT_EQ(prctl(PR_SET_THP_DISABLE, no_huge_pages, 0, 0, 0), 0);
        for (const char* locale : {"C", "C.UTF-8"}) {
            for (const char* reader : {"cat", "dd bs=1000 status=none"}) {
                SCOPED_TRACE(testing::Message()
                             << locale << " | " << reader << " no huge pages " << no_huge_pages);
                RunResult r =
                    run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) +
                              " d " + shell_quote(path) + " | " + reader + " >" + shell_quote(out) +
                              "; exit ${PIPESTATUS[0]}");
                EXPECT_EQ(read_text(out), expected_dump(path, data, strcmp(locale, "C") != 0));
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.status, 0);
            }
        }
    }
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
}

// A reader that passes the pipe's pages on without copying them, and reads them only
// after the dump has ended, still gets the text the dump made.
TEST_F(DumpMode, TextSplicedOnwardKeepsItsBytes) {
    std::vector<uint8_t> data = pattern_bytes(0x180123, 12); // some 9 MB of text
    std::string path = dir.file("spliced.bin", data);
    int status = 0;
    std::string text = read_spliced_onward(path, &status);
    EXPECT_TRUE(text == expected_dump(path, data, false)) << text.size() << " bytes";
    EXPECT_EQ(status, 0);
}

// From some megabytes up, several threads make the text while one writes it; the text is
// the same, also where its last slice and its last block are short.
TEST_F(DumpMode, LargeFilesGiveTheSameText) {
    for (size_t size : {size_t{0x3FFF00}, size_t{0x4A0123}}) {
        std::vector<uint8_t> data = pattern_bytes(size, static_cast<uint32_t>(size));
        std::string path = dir.file("large.bin", data);
        std::string out = dir.path + "/out.txt";
        for (const char* locale : {"C", "C.UTF-8"}) {
            const std::string want = expected_dump(path, data, strcmp(locale, "C") != 0);
            for (const char* to : {" >", " | cat >"}) {
                SCOPED_TRACE(testing::Message() << "size " << size << " " << locale << to);
                RunResult r =
                    run_shell("LC_ALL=" + std::string(locale) + " " + shell_quote(quillmor) +
                              " d " + shell_quote(path) + to + shell_quote(out));
                EXPECT_TRUE(read_text(out) == want);
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.status, 0);
            }
        }
    }
}

// A read that fails ends the text after the last whole block before it, wherever in a
// large file it falls: in the first slice, at the start of one, in the middle, in the
// fourth slice (which the writing thread makes itself, on two processors or more), at
// the last byte.
TEST_F(DumpMode, AReadErrorMidwayEndsTheTextAtTheBlockBeforeIt) {
    const size_t size = 0x4A0123;
    std::vector<uint8_t> data = pattern_bytes(size, 5);
    std::string path = dir.file("faulty.bin", data);
    std::string out = dir.path + "/out.txt";
    for (size_t at :
         {size_t{0x1234}, size_t{0x40000}, size_t{0x27A5F3}, size_t{0xD0123}, size - 1}) {
        std::vector<uint8_t> before(data.begin(), data.begin() + at / 256 * 256);
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(testing::Message() << "at " << std::hex << at << " " << locale);
            char faults[64];
            snprintf(faults, sizeof faults, "read=0x%zx-0x%zx", at, at + 1);
            RunResult r = run_shell(
                "QUILLMOR_FAULT_PATH=" + shell_quote(path) + " QUILLMOR_FAULTS=" + faults +
                " LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) +
                " ASAN_OPTIONS=verify_asan_link_order=0 LC_ALL=" + locale + " " +
                shell_quote(quillmor) + " d " + shell_quote(path) + " >" + shell_quote(out));
            const bool utf8 = strcmp(locale, "C") != 0;
            EXPECT_TRUE(read_text(out) ==
                        expected_header(path, size) + expected_blocks(before, 0, utf8));
            char offset[24];
            snprintf(offset, sizeof offset, "%zXh", at);
            EXPECT_EQ(r.err, "quillmor: " + path + ": error reading at offset " + offset +
                                 ": Input/output error\n");
            EXPECT_EQ(r.status, 1);
        }
    }
}

TEST_F(DumpMode, AnEmptyFileGivesOnlyItsHeader) {
    std::string path = dir.file("empty.bin", std::string());
    EXPECT_EQ(dump("D", path).out, "File: " + path + "    Size: 0h Bytes\n\n");
}

TEST_F(DumpMode, EveryByteValueInBothLocales) {
    std::string path = dir.file("all.bin", every_byte());
    RunResult raw = dump("d", path, "C");
    EXPECT_EQ(raw.out, expected_dump(path, every_byte(), false));
    RunResult utf8 = dump("d", path, "C.UTF-8");
    EXPECT_EQ(utf8.out, expected_dump(path, every_byte(), true));
    EXPECT_NE(utf8.out.find("  ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■.\n"), std::string::npos);
    EXPECT_NE(raw.out.find("  \xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE.\n"),
              std::string::npos);
}

TEST_F(DumpMode, OnlyTheFirstCharacterOfTheOptionCounts) {
    std::vector<uint8_t> data = pattern_bytes(300);
    std::string path = dir.file("opt.bin", data);
    for (const char* option : {"d", "D", "dump", "Dx"}) {
        RunResult r = dump(option, path);
        EXPECT_EQ(r.out, expected_dump(path, data, false)) << option;
        EXPECT_EQ(r.status, 0) << option;
    }
    for (const char* option : {"x", "-d", "/D", ""}) {
        for (const std::string& file : {path, dir / "missing.bin"}) {
            RunResult r = dump(option, file);
            EXPECT_EQ(r.out, "") << option;
            EXPECT_EQ(r.err, "Wrong Option.\nquillmor: '" + std::string(option) +
                                 "' was taken as the option word (d dumps, r patches); to edit a "
                                 "file beside another: quillmor FILE --compare OTHER; more in "
                                 "quillmor --help\n")
                << option;
            EXPECT_EQ(r.status, 1) << option;
        }
    }
}

TEST_F(DumpMode, TheNameIsShownAsTyped) {
    mkdir((dir / "Sub Dir").c_str(), 0700);
    std::vector<uint8_t> data = pattern_bytes(20);
    dir.file("Sub Dir/mIxEd.Bin", data);
    RunResult r = run_shell("cd " + shell_quote(dir.path) + " && " + shell_quote(quillmor) +
                            " d './Sub Dir/../Sub Dir/mIxEd.Bin'");
    EXPECT_EQ(r.out, expected_dump("./Sub Dir/../Sub Dir/mIxEd.Bin", data, false));
}

// Standard output carries the dump alone: a failed open is told on standard error, with
// the file's type where that is the reason.
TEST_F(DumpMode, WhatCannotBeOpenedIsAFailedOpen) {
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(make_socket(dir / "socket"));
    struct Case {
        std::string name, reason;
    } cases[] = {
        {dir / "Missing.Bin", "No such file or directory"},
        {dir.path, "Is a directory"},
        {fifo, "is a FIFO"},
        {dir / "socket", "is a socket"},
        {"/dev/null", "is a character device"},
    };
    for (const Case& c : cases) {
        RunResult r = dump("d", c.name);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error opening File '" + c.name + "'\nquillmor: " + c.name + ": " +
                             c.reason + "\n");
        EXPECT_EQ(r.status, 1) << c.name;
    }
}

TEST_F(DumpMode, AWriteErrorIsReported) {
    for (size_t size : {10, 3 << 20, 9 << 20}) {
        std::string path = dir.file("full.bin", pattern_bytes(size));
        RunResult r = run_shell(shell_quote(quillmor) + " d " + shell_quote(path) + " >/dev/full");
        EXPECT_NE(r.status, 0) << size;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

TEST_F(DumpMode, AReadErrorIsReported) {
    // Reading a process's memory at offset 0 fails: nothing is mapped there.
    RunResult r = dump("d", "/proc/self/mem");
    EXPECT_EQ(r.out, "File: /proc/self/mem    Size: 0h Bytes\n\n");
    EXPECT_NE(r.err.find("/proc/self/mem"), std::string::npos) << r.err;
    EXPECT_NE(r.status, 0);
}

TEST_F(DumpMode, AClosedPipeEndsTheDumpQuietly) {
    // Sizes below and above the one from which a file to a file is made by several
    // threads; into a pipe, both are made by one. The reader goes away within the
    // first block, or some megabytes into the text.
    for (size_t size : {size_t{1} << 20, size_t{6} << 20}) {
        std::vector<uint8_t> data = pattern_bytes(size);
        std::string path = dir.file("long.bin", data);
        const std::string whole = expected_dump(path, data, false);
        std::string report = dir / "status";
        for (size_t taken : {1000, 3000000}) {
            // As a shell runs it, and with SIGPIPE ignored, when the write itself fails.
            for (const char* pipe_signal : {"", "trap '' PIPE; "}) {
                SCOPED_TRACE(testing::Message()
                             << "size " << size << " taken " << taken << " " << pipe_signal);
                RunResult r = run_shell(std::string(pipe_signal) + shell_quote(quillmor) + " d " +
                                        shell_quote(path) + " | head -c " + std::to_string(taken) +
                                        "; echo ${PIPESTATUS[0]} >" + shell_quote(report));
                EXPECT_TRUE(r.out == whole.substr(0, taken));
                EXPECT_EQ(r.err, "");
                std::string status = read_text(report);
                EXPECT_TRUE(status == "0\n" || status == "141\n") << status;
                if (*pipe_signal) {
                    EXPECT_EQ(status, "0\n");
                }
            }
        }
    }
}

TEST_F(DumpMode, SizesPast4GiBAreCountedIn64Bits) {
    std::string path = dir / "sparse.bin";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0x100000010), 0);
    close(fd);
    RunResult r = run_shell(shell_quote(quillmor) + " d " + shell_quote(path) + " | head -c 300");
    std::string start =
        expected_header(path, 0x100000010) + expected_blocks(std::vector<uint8_t>(256), 0, false);
    EXPECT_EQ(r.out, start.substr(0, 300));
}

// A file with holes gives the text of its bytes, holes and all, without a read inside
// its long hole (which would fail): small, and large enough for the threads, into a
// file and into a pipe; the same where the system cannot tell holes; and from a loop
// device over it, a block device, which has none.
TEST_F(DumpMode, HolesGiveTheTextOfTheirZerosUnread) {
    for (uint64_t size : {uint64_t{(2 << 20) + 0x345}, uint64_t{(6 << 20) + 0x10}}) {
        SparseFile f = make_sparse_file(dir / "holes.bin", size);
        if (f.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
        char faults[64];
        snprintf(faults, sizeof faults, "read=0x%llx-0x%llx",
                 static_cast<unsigned long long>(f.long_hole_from),
                 static_cast<unsigned long long>(f.long_hole_to));
        std::string out = dir / "out.txt";
        for (const char* how : {static_cast<const char*>(faults), "noholes"}) {
            for (const char* locale : {"C", "C.UTF-8"}) {
                const std::string want = expected_dump(f.path, f.bytes, strcmp(locale, "C") != 0);
                for (const char* to : {" >", " | cat >"}) {
                    SCOPED_TRACE(testing::Message()
                                 << "size " << size << " " << how << " " << locale << to);
                    RunResult r = run_shell(
                        "QUILLMOR_FAULT_PATH=" + shell_quote(f.path) + " QUILLMOR_FAULTS='" + how +
                        "' LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) +
                        " ASAN_OPTIONS=verify_asan_link_order=0 LC_ALL=" + locale + " " +
                        shell_quote(quillmor) + " d " + shell_quote(f.path) + to +
                        shell_quote(out) + "; exit ${PIPESTATUS[0]}");
                    EXPECT_TRUE(read_text(out) == want);
                    EXPECT_EQ(r.err, "");
                    EXPECT_EQ(r.status, 0);
                }
            }
        }
        AttachedLoop loop(f.path);
        if (loop.path.empty()) continue; // no loop device can be had here (it takes root)
        std::vector<uint8_t> device_bytes = f.bytes;
        device_bytes.resize(size / 512 * 512); // a loop device holds whole sectors
        for (const char* locale : {"C", "C.UTF-8"}) {
            SCOPED_TRACE(testing::Message()
                         << "size " << size << " " << loop.path << " " << locale);
            RunResult r = dump("d", loop.path, locale);
            EXPECT_TRUE(r.out == expected_dump(loop.path, device_bytes, strcmp(locale, "C") != 0));
            EXPECT_EQ(r.status, 0);
        }
    }
}

// From some megabytes up, the text goes into a pipe from several threads: a reader that
// passes the pages on and reads them only after the dump has ended still gets the text
// the dump made, with huge pages and without.
TEST_F(DumpMode, TextOfManyThreadsSplicedOnwardKeepsItsBytes) {
    std::vector<uint8_t> data = pattern_bytes(0x7A0123, 13); // some 38 MB of text
    std::string path = dir.file("spliced.bin", data);
    for (int no_huge_pages : {0, 1}) {
        ASSERT_EQ(prctl(PR_SET_THP_DISABLE, no_huge_pages, 0, 0, 0), 0);
        int status = 0;
        std::string text = read_spliced_onward(path, &status);
        EXPECT_TRUE(text == expected_dump(path, data, false)) << text.size() << " bytes";
        EXPECT_EQ(status, 0);
    }
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
}

} // namespace

namespace {

// A file that shrinks or grows while its dump goes out: the reader of the dump's pipe
// changes it after the first bytes, while the dump is still far from the end. The text
// up to where the dump stopped stays; a line on standard error names the file and both
// sizes, and the status is 1.
TEST(DumpEnd, ASizeChangeDuringTheDumpIsAFailure) {
    TempDir dir;
    const size_t size = 16 << 20; // some 80 MB of text, far more than the pipe holds
    std::vector<uint8_t> data = pattern_bytes(size, 21);
    const std::string path = dir.file("changing.bin", data);
    const std::string out = dir / "out.txt";
    struct Case {
        const char* what;
        std::string change; // run by the reader after its first bytes
        uint64_t size_now;
    };
    for (const Case& c : {
             Case{"shrinks", "truncate -s 4096 " + shell_quote(path), 4096},
             Case{"grows", "head -c 5000 /dev/zero >>" + shell_quote(path), size + 5000},
         }) {
        SCOPED_TRACE(c.what);
        dir.file("changing.bin", data);
        RunResult r =
            run_shell(shell_quote(quillmor) + " d " + shell_quote(path) + " | { head -c 1000; " +
                      c.change + "; cat; } >" + shell_quote(out) + "; exit ${PIPESTATUS[0]}");
        char sizes[96];
        snprintf(sizes, sizeof sizes, "from %zXh to %llXh bytes", size,
                 static_cast<unsigned long long>(c.size_now));
        EXPECT_EQ(r.err,
                  "quillmor: " + path + ": the file changed size during the dump, " + sizes + "\n");
        EXPECT_EQ(r.status, 1);
        // The text the reader took before the change is the dump's start; a grown file
        // is dumped whole, the bytes that came included. (Past the change a shrunk file's
        // text may show zeros where a read met the truncation.)
        const std::string text = read_text(out);
        std::vector<uint8_t> now = data;
        if (c.size_now > size) now.resize(c.size_now, 0);
        const std::string whole = expected_header(path, size) + expected_blocks(now, 0, false);
        ASSERT_GT(text.size(), 1000u);
        EXPECT_EQ(text.substr(0, 1000), whole.substr(0, 1000));
        if (c.size_now > size) {
            EXPECT_TRUE(text == whole) << "the grown file not dumped whole";
        }
    }
}

// Standard output closed: the dump is an error, as a write to it is, and reads nothing;
// output on /dev/null by choice is no error.
TEST(DumpEnd, ClosedStandardOutputIsAFailure) {
    TempDir dir;
    const std::string path = dir.file("some.bin", pattern_bytes(1000));
    RunResult closed = run_shell(shell_quote(quillmor) + " d " + shell_quote(path) + " >&-");
    EXPECT_EQ(closed.err, "quillmor: error writing the dump: Bad file descriptor\n");
    EXPECT_EQ(closed.status, 1);
    for (const char* redirect : {" >/dev/null", " 1<>/dev/null"}) {
        RunResult null = run_shell(shell_quote(quillmor) + " d " + shell_quote(path) + redirect);
        EXPECT_EQ(null.err, "") << redirect;
        EXPECT_EQ(null.status, 0) << redirect;
    }
}

// A file whose size reads as 0 but which yields bytes (a file of /proc) is refused like
// the other pseudo-files, by the dump and by the editor alike; an empty file is not.
TEST(DumpEnd, AFileThatSaysItIsEmptyButHoldsBytesIsRefused) {
    const std::string name = "/proc/self/status";
    const std::string reason =
        "quillmor: " + name + ": is a pseudo-file (its size reads as 0 but it holds bytes)\n";
    RunResult dumped = run_shell(shell_quote(quillmor) + " d " + name);
    EXPECT_EQ(dumped.out, "");
    EXPECT_EQ(dumped.err, "Error opening File '" + name + "'\n" + reason);
    EXPECT_EQ(dumped.status, 1);
    RunResult edited = run_shell(shell_quote(quillmor) + " " + name);
    EXPECT_EQ(edited.out, "Error opening File '" + name + "'\n");
    EXPECT_EQ(edited.err, reason);
    EXPECT_EQ(edited.status, 1);
    TempDir dir;
    const std::string empty = dir.file("empty.bin", std::string());
    RunResult r = run_shell(shell_quote(quillmor) + " d " + shell_quote(empty));
    EXPECT_EQ(r.out, expected_header(empty, 0));
    EXPECT_EQ(r.status, 0);
}

// A file whose size says more bytes than it holds (an attribute of sysfs: a page, and a
// line in it) is refused at open by the dump, patch mode and the editor; a file that
// holds all the bytes of a page is not.
TEST(DumpEnd, AFileThatHoldsFewerBytesThanItsSizeSaysIsRefused) {
    const std::string name = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || st.st_size == 0 || read_text(name).size() >= 4096)
        GTEST_SKIP() << "no attribute of sysfs to read here";
    const std::string reason =
        "quillmor: " + name + ": is a pseudo-file (it holds fewer bytes than its size says)\n";
    const std::string refused = "Error opening File '" + name + "'\n";
    struct Case {
        const char* words;
        std::string out, err; // the editor tells the open on standard output
    } cases[] = {
        {"d ", "", refused + reason},
        {"r ", "", refused + reason},
        {"", refused, reason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        RunResult r = run_shell(shell_quote(quillmor) + " " + c.words + name + " </dev/null");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
    TempDir dir;
    const std::vector<uint8_t> page = pattern_bytes(4096, 2);
    const std::string full = dir.file("page.bin", page);
    RunResult r = run_shell(shell_quote(quillmor) + " d " + shell_quote(full));
    EXPECT_EQ(r.out, expected_dump(full, page, false));
    EXPECT_EQ(r.status, 0);
}

} // namespace

namespace {

// A name with a line feed, an escape or bytes above 7F gives one File: line, the bytes
// that are no character in the locale written as \xNN, as in every message; the blocks
// are as for any name.
TEST(DumpName, TheFileLineShowsTheNameMadeSafe) {
    TempDir dir;
    std::vector<uint8_t> data = pattern_bytes(300, 4);
    struct Case {
        std::string name;
        const char* locale;
        std::string shown;
    } cases[] = {
        {"two\nlines", "C", "two\\x0Alines"},
        {"\x1b]0;title\a\x1b[31m", "C.UTF-8", "\\x1B]0;title\\x07\\x1B[31m"},
        {"caf\xC3\xA9", "C", "caf\\xC3\\xA9"},
        {"caf\xC3\xA9", "C.UTF-8", "caf\xC3\xA9"},
        {"latin\xE9", "C.UTF-8", "latin\\xE9"},
        {"tab\there", "C", "tab\\x09here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown + " " + c.locale);
        dir.file(c.name, data);
        RunResult r = run_shell("cd " + shell_quote(dir.path) + " && LC_ALL=" + c.locale + " " +
                                shell_quote(quillmor) + " d " + shell_quote(c.name));
        const bool utf8 = strcmp(c.locale, "C") != 0;
        EXPECT_TRUE(r.out == expected_header(c.shown, data.size()) + expected_blocks(data, 0, utf8))
            << r.out.substr(0, 80);
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.status, 0);
        unlink((dir / c.name).c_str());
    }
}

} // namespace
