// Long work in a real terminal: a search through a large sparse file shows how far it
// has come and stops on Esc; a dump to a file shows its progress on the terminal and
// leaves no trace of it there.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

static const std::string quillmor = QUILLMOR_BIN;

// A file of size bytes that holds only zeros and takes no room on the disk.
static std::string sparse_file(const TempDir& dir, const std::string& name, off_t size) {
    std::string path = dir.path + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool made = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    return made ? path : std::string();
}

TEST(LongWorkInTerminal, ASearchShowsItsProgressOnRow22AndEscStopsIt) {
    TempDir dir;
    // 4 TiB of zeros, which the search would skip as holes, read as a file system that
    // cannot tell them has it read: many minutes of reading, so the search is surely
    // still running.
    std::string file = sparse_file(dir, "disk.img", off_t{4} << 40);
    if (file.empty()) GTEST_SKIP() << "this file system holds no sparse 4 TiB file";
    TmuxSession t(80, 25,
                  "QUILLMOR_FAULT_PATH=" + shell_quote(file) + " QUILLMOR_FAULTS=noholes" +
                      " LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) +
                      " ASAN_OPTIONS=verify_asan_link_order=0 " + quillmor + " " +
                      shell_quote(file));
    ASSERT_TRUE(t.wait_for_text("000000")) << t.dump();
    t.keys({"F2"});
    ASSERT_TRUE(t.wait_for_text("Enter Hex Byte Value(s)")) << t.dump();
    t.text("41,42");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 22, "Esc stops"); })) << t.dump();
    std::vector<std::string> running = t.last_screen();
    EXPECT_TRUE(row_starts(running, 22, "Searching... ")) << t.dump();
    EXPECT_NE(running[22].find("h   0%"), std::string::npos) << t.dump(); // far from the end
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Search stopped."); }))
        << t.dump();
    std::vector<std::string> stopped = t.last_screen();
    EXPECT_EQ(stopped[22], "Search stopped." + std::string(65, ' '));
    EXPECT_NE(stopped[2].find("000000  ║ 00 00 00"), std::string::npos) << t.dump(); // same window
    EXPECT_EQ(t.cursor(), std::make_pair(13, 2));                                    // where it was
    // The editor is itself again: the next key moves the cursor.
    t.keys({"Right"});
    ASSERT_TRUE(t.wait_for([&](auto&) { return t.cursor() == std::make_pair(14, 2); })) << t.dump();
}

TEST(LongWorkInTerminal, ADumpToAFileShowsItsProgressOnTheTerminalAndErasesIt) {
    TempDir dir;
    std::string file = sparse_file(dir, "zeros.img", off_t{6} << 30);
    if (file.empty()) GTEST_SKIP() << "this file system holds no sparse 6 GiB file";
    TmuxSession t(80, 25,
                  quillmor + " d " + shell_quote(file) +
                      " >/dev/null; echo status=$?; sleep 60"); // alive, so the screen stays
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 0, " bytes ("); })) << t.dump();
    std::vector<std::string> running = t.last_screen();
    EXPECT_NE(running[0].find(" of 6442450944 bytes ("), std::string::npos) << t.dump();
    EXPECT_NE(running[0].find(" MB/s"), std::string::npos) << t.dump();
    // The figures are those of a dump a few seconds long; wait for its end at leisure.
    bool ended = false;
    for (int i = 0; i < 20 && !ended; ++i) ended = t.wait_for_text("status=0");
    ASSERT_TRUE(ended) << t.dump();
    std::string line = t.last_screen()[0]; // the progress blanked, the shell's line over it
    EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), "status=0") << t.dump();
}

TEST(LongWorkInTerminal, ADumpWhoseErrorsAreRedirectedShowsNoProgress) {
    TempDir dir;
    std::string file = sparse_file(dir, "zeros.img", off_t{1} << 30);
    if (file.empty()) GTEST_SKIP() << "this file system holds no sparse 1 GiB file";
    std::string err = dir.path + "/err";
    TmuxSession t(80, 25,
                  quillmor + " d " + shell_quote(file) + " 2>" + shell_quote(err) +
                      " | tail -c 1 >/dev/null; echo status=$?; sleep 60");
    bool ended = false;
    for (int i = 0; i < 20 && !ended; ++i) ended = t.wait_for_text("status=0");
    ASSERT_TRUE(ended) << t.dump();
    EXPECT_TRUE(read_file(err).empty());
}

// SIGTERM, SIGHUP or SIGINT while a fill runs: the fill stops after the block it is in, as
// at Esc, the terminal is given back, standard error says which part is written, and the
// editor ends by the signal. The file holds exactly that: the rest is untouched.
TEST(LongWorkInTerminal, ASignalDuringAFillStopsItAtABlocksEndAndSaysWhatIsWritten) {
    constexpr size_t size = 64 << 20; // four blocks of the range write
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        std::string file = dir.file("f.bin", std::vector<uint8_t>(size, 0x11));
        std::string err = dir / "err.txt";
        TmuxSession t(80, 25,
                      "QUILLMOR_FAULT_PATH=" + shell_quote(file) + " QUILLMOR_FAULTS=slow=20" +
                          " LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) +
                          " ASAN_OPTIONS=verify_asan_link_order=0 " + quillmor + " " +
                          shell_quote(file) + " 2>" + shell_quote(err) + "; " +
                          status_and_modes_after);
        ASSERT_TRUE(t.wait_for_text("4000000")) << t.dump();
        t.keys({"F10", "End"});
        ASSERT_TRUE(t.wait_for_text("Range 000000h-3FFFFFFh")) << t.dump();
        t.bytes("\033f");
        ASSERT_TRUE(t.wait_for_text("Enter Hex Byte Value(s)")) << t.dump();
        t.text("00");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("(CR=Yes/ESC=No)")) << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_has(s, 22, "Esc stops"); })) << t.dump();
        int pid = editor_pid(t);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        ASSERT_TRUE(t.wait_for_text("status=" + std::to_string(128 + sig))) << t.dump();
        EXPECT_TRUE(t.wait_for_text("icanon echo")) << t.dump();
        EXPECT_EQ(t.format("#{alternate_on}"), "0");
        std::string said = read_text(err);
        unsigned long long last = 0, next = 0;
        ASSERT_EQ(sscanf(said.c_str(),
                         "quillmor: Fill stopped.\nquillmor: Written 000000h-%llXh, untouched "
                         "%llXh-3FFFFFFh\n",
                         &last, &next),
                  2)
            << said;
        EXPECT_EQ((last + 1) % (16 << 20), 0u) << said; // at a block's end
        EXPECT_EQ(next, last + 1) << said;
        EXPECT_LT(last + 1, size) << said;
        std::vector<uint8_t> want(size, 0x11);
        std::fill(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(last + 1), 0);
        EXPECT_TRUE(read_file(file) == want) << said;
    }
}
