// The real program's dump on a terminal: a pseudo-terminal takes its output, set raw so
// that the bytes arrive as written. In colour, the text between the colour sequences is
// the plain dump's; without NO_COLOR's leave, or into a file or a pipe, it is the plain
// dump byte for byte.

#include "expected_dump.h"
#include "test_files.h"
#include "test_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string quillmor = QUILLMOR_BIN;

// What a command printed on a terminal (standard output and error alike) and its exit
// status, -1 when it did not run to its end.
struct TerminalRun {
    std::string out;
    int status;
};

// Runs a bash command line with standard input, output and error on a fresh raw
// pseudo-terminal, TERM=xterm and LC_ALL=C unless the command sets them.
TerminalRun run_on_terminal(const std::string& command) {
    TerminalRun run{"", -1};
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    const std::string slave_name = ptsname(master);
    // Held open here until the end, so that what the command wrote stays readable after
    // it has ended.
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int tty = open(slave_name.c_str(), O_RDWR); // the session's controlling terminal
        for (int fd : {0, 1, 2}) dup2(tty, fd);
        execl("/bin/bash", "bash", "-c",
              ("export TERM=xterm LC_ALL=C; unset NO_COLOR; " + command).c_str(), nullptr);
        _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (bool ended = false;;) {
        pollfd ready{master, POLLIN, 0};
        poll(&ready, 1, 50);
        char buf[1 << 14];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
        if (ended) break; // and drained
        int wait_status = 0;
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            ended = true;
            if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
        }
    }
    close(slave);
    close(master);
    return run;
}

// The command line of quillmor d on path.
std::string dump_command(const std::string& path) {
    return shell_quote(quillmor) + " d " + shell_quote(path);
}

// The text without its colour sequences (ESC [ ... m).
std::string without_colours(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            i = text.find('m', i);
            if (i == std::string::npos) break;
            continue;
        }
        plain += text[i];
    }
    return plain;
}

// The colour the legend gives byte b.
std::string legend_colour(uint8_t b) {
    if (b == 0) return "\x1b[90m";                 // zero: grey
    if (b > 0x20 && b < 0x7F) return "\x1b[36m";   // printable ASCII: cyan
    if (b <= 0x20 || b == 0x7F) return "\x1b[32m"; // blank or control: green
    return "\x1b[33m";                             // 80 to FF: yellow
}

class DumpColour : public ::testing::Test {
  protected:
    TempDir dir;
};

// A small file with a byte of each class, in both locales: the exact sequences, a colour
// only where the class changes, ended after the pairs and after the characters; header,
// column line and offsets without colour.
TEST_F(DumpColour, EachClassInItsColourOnATerminal) {
    std::string path = dir.file("mix.bin", std::string("DEMO\0\x01 \x80\xFF~\t", 11));
    const std::string head = "File: " + path + "    Size: Bh Bytes\n\n" + expected_column_header;
    const std::string pairs = "000000  \x1b[36m44 45 4D 4F \x1b[90m00 \x1b[32m01 20 \x1b[33m80 FF "
                              "\x1b[36m7E \x1b[32m09 \x1b[90m00 00 00 00 00\x1b[0m  ";
    const std::string zeros = "\x1b[90m00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\x1b[0m  "
                              "\x1b[90m................\x1b[0m\n";
    struct Case {
        const char* locale;
        std::string chars; // the first row's characters
    };
    for (const Case& c :
         {Case{"C", "\x1b[36mDEMO\x1b[90m.\x1b[32m. \x1b[33m\x80.\x1b[36m~\x1b[32m.\x1b[90m....."
                    "\x1b[0m\n"},
          Case{"C.UTF-8", "\x1b[36mDEMO\x1b[90m.\x1b[32m. \x1b[33mÇ.\x1b[36m~\x1b[32m.\x1b[90m....."
                          "\x1b[0m\n"}}) {
        SCOPED_TRACE(c.locale);
        TerminalRun r =
            run_on_terminal("LC_ALL=" + std::string(c.locale) + " " + dump_command(path));
        std::string expected = head + pairs + c.chars;
        for (const char* offset :
             {"000010", "000020", "000030", "000040", "000050", "000060", "000070", "000080",
              "000090", "0000A0", "0000B0", "0000C0", "0000D0", "0000E0", "0000F0"})
            expected += std::string(offset) + "  " + zeros;
        EXPECT_EQ(r.out, expected + "\n");
        EXPECT_EQ(r.status, 0);
    }
}

// Every byte value, in both locales: each pair and each character stands in its class's
// colour, and without the colours the text is the plain dump.
TEST_F(DumpColour, EveryByteValueInItsClassColour) {
    std::string path = dir.file("all.bin", every_byte());
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "C.UTF-8" : "C");
        TerminalRun r = run_on_terminal(std::string("LC_ALL=") + (utf8 ? "C.UTF-8 " : "C ") +
                                        dump_command(path));
        EXPECT_EQ(without_colours(r.out), expected_dump(path, every_byte(), utf8));
        // Each row: its offset, then per byte the colour (where it changes) and its pair,
        // then the same for the characters.
        size_t at = r.out.find(expected_column_header) + strlen(expected_column_header);
        for (int row = 0; row < 16; ++row) {
            at += 8; // "0000X0  "
            std::string pairs, chars;
            for (int i = 0; i < 16; ++i) {
                const auto b = static_cast<uint8_t>(16 * row + i);
                const bool changes = i == 0 || legend_colour(b) != legend_colour(b - 1);
                if (changes) pairs += legend_colour(b);
                char pair[4];
                snprintf(pair, sizeof pair, i < 15 ? "%02X " : "%02X", b);
                pairs += pair;
                if (changes) chars += legend_colour(b);
                chars += expected_char(b, utf8);
            }
            const std::string line = pairs + "\x1b[0m  " + chars + "\x1b[0m\n";
            EXPECT_EQ(r.out.substr(at, line.size()), line) << "row " << row;
            at += line.size();
        }
    }
}

// When the dump is coloured, and when it is the plain dump byte for byte: NO_COLOR set
// and not empty leaves the colours out, and so does output that is not a terminal, with
// standard error on the terminal or not.
TEST_F(DumpColour, OnlyATerminalWithoutNoColorGetsColours) {
    std::vector<uint8_t> data = pattern_bytes(700);
    std::string path = dir.file("some.bin", data);
    const std::string out = dir / "out.txt";
    const std::string plain = expected_dump(path, data, false);
    struct Case {
        const char* what;
        std::string command;
        bool coloured;
    };
    const std::string d = dump_command(path);
    for (const Case& c : {
             Case{"a terminal", d, true},
             Case{"NO_COLOR empty", "NO_COLOR= " + d, true},
             Case{"NO_COLOR set", "NO_COLOR=1 " + d, false},
             Case{"NO_COLOR=0", "NO_COLOR=0 " + d, false},
             Case{"into a file", d + " >" + shell_quote(out) + " && cat " + shell_quote(out),
                  false},
             Case{"into a pipe", d + " | cat", false},
             Case{"into a pipe, errors aside", d + " 2>/dev/null | cat", false},
         }) {
        SCOPED_TRACE(c.what);
        TerminalRun r = run_on_terminal(c.command);
        EXPECT_EQ(r.status, 0);
        if (c.coloured) {
            EXPECT_NE(r.out, plain);
            EXPECT_NE(r.out.find("\x1b[0m"), std::string::npos);
            EXPECT_EQ(without_colours(r.out), plain);
        } else {
            EXPECT_TRUE(r.out == plain) << "not the plain dump";
        }
    }
}

// --color: auto colours only a terminal whose description has colours, always colours a
// pipe and NO_COLOR's terminal too, never leaves every terminal plain.
TEST_F(DumpColour, TheColorOptionAndTheTerminalsDescriptionChoose) {
    std::vector<uint8_t> data = pattern_bytes(700);
    std::string path = dir.file("some.bin", data);
    const std::string plain = expected_dump(path, data, false);
    const std::string q = shell_quote(quillmor) + " d ";
    const std::string p = " " + shell_quote(path);
    struct Case {
        std::string command;
        bool coloured;
    };
    for (const Case& c : {
             Case{"TERM=xterm-256color " + q + p, true},
             Case{"TERM=dumb " + q + p, false},
             Case{"TERM=vt100 " + q + p, false},
             Case{"unset TERM; " + q + p, false},
             Case{"TERM= " + q + p, false},
             Case{"TERM=no-such-terminal " + q + p, false},
             Case{q + "--color=auto" + p, true},
             Case{q + "--color=never" + p, false},
             Case{"NO_COLOR=1 " + q + "--color=auto" + p, false},
             Case{"NO_COLOR=1 " + q + "--color=always" + p, true},
             Case{"TERM=dumb " + q + "--color always" + p, true},
             Case{q + "--color=always" + p + " | cat", true},
             Case{q + "--color=always -s 100 -l 1" + p + " | cat", true},
         }) {
        SCOPED_TRACE(c.command);
        TerminalRun r = run_on_terminal(c.command);
        EXPECT_EQ(r.status, 0);
        const std::string want =
            c.command.find("-s 100") != std::string::npos
                ? expected_header(path, data.size()) +
                      expected_blocks(std::vector<uint8_t>(data.begin() + 256, data.begin() + 512),
                                      256, false)
                : plain;
        if (c.coloured) {
            EXPECT_NE(r.out.find("\x1b[0m"), std::string::npos);
            EXPECT_EQ(without_colours(r.out), want);
        } else {
            EXPECT_TRUE(r.out == want) << "not the plain dump";
        }
    }
}

// A read that fails in the coloured dump ends it after the last whole block before the
// error, with the message and status of the plain dump.
TEST_F(DumpColour, AReadErrorEndsTheColouredTextAtTheBlockBeforeIt) {
    const size_t size = 0x13000;
    std::vector<uint8_t> data = pattern_bytes(size, 3);
    std::string path = dir.file("faulty.bin", data);
    for (size_t at : {size_t{0x80}, size_t{0x1234}, size_t{0x10010}}) {
        SCOPED_TRACE(testing::Message() << "at " << std::hex << at);
        char faults[64];
        snprintf(faults, sizeof faults, "read=0x%zx-0x%zx", at, at + 1);
        TerminalRun r = run_on_terminal(
            "QUILLMOR_FAULT_PATH=" + shell_quote(path) + " QUILLMOR_FAULTS=" + faults +
            " LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) +
            " ASAN_OPTIONS=verify_asan_link_order=0 " + dump_command(path));
        std::vector<uint8_t> before(data.begin(), data.begin() + static_cast<long>(at / 256 * 256));
        char offset[24];
        snprintf(offset, sizeof offset, "%zXh", at);
        EXPECT_EQ(without_colours(r.out),
                  expected_header(path, size) + expected_blocks(before, 0, false) + "quillmor: " +
                      path + ": error reading at offset " + offset + ": Input/output error\n");
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
