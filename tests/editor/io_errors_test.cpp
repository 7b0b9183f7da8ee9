// The editor over a file whose reads or writes fail: a failed write-back is seen and
// kept for the end, and a window that could not be read says so, is never written
// back, and a search over it reports the error instead of a miss.

#include "editor_harness.h"
#include "editor_state.h"
#include "io_faults.h"
#include "main_loop.h"
#include "text_screen.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

class IoErrors : public EditorTest {
  protected:
    // The screen the editor showed while it waited for the key before the last one.
    static const ShownScreen& shown_before_last() {
        return shown_screens().at(shown_screens().size() - 2);
    }
    static std::string message(const ShownScreen& s) { return s.row_text(22).substr(0, 23); }
};

TEST_F(IoErrors, AFailedWriteBackIsShownUntilAKeyAndTheCommandThenGoesOn) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys; // the command, up to its reply
        std::string reply;          // typed, then Enter, when the command asks for one
        const char* faults;
        uint64_t offset_after; // where the window is once the command went on
    } cases[] = {
        {"PgDn", {K_PGDN}, "", "write=0x100-0x200", 0x200},
        {"PgUp", {K_PGUP}, "", "write=0x100-0x200", 0},
        {"F1", {K_F1}, "2", "write=0x100-0x200", 0x200},
        {"F2", {K_F2}, "41", "write=0x100-0x200", 0x100},
        {"F3", {K_F3}, "", "write=0x100-0x200", 0x100},
        {"F5", {K_F5}, "other", "write=0x100-0x200", 0},
        {"PgDn, failed sync", {K_PGDN}, "", "sync", 0x200},
    };
    for (const Case& c : cases) {
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes(0x300, 0x11);
        std::string file = d.file("f.bin", bytes);
        std::string other = d.file("other", std::vector<uint8_t>(0x10, 0x22));
        open_in_editor(file);
        run_keys({K_PGDN, 'A'});
        FaultsOn faults(file, c.faults);
        for (uint16_t key : c.keys) press({key});
        if (!c.reply.empty()) {
            press_text(c.reply == "other" ? other : c.reply);
            press({K_ENTER});
        }
        run_keys({K_ENTER, 'x'}); // yes to the question, then the key that goes on
        const ShownScreen& failed = shown_before_last();
        EXPECT_EQ(message(failed), "Error writing to File. ") << c.what;
        EXPECT_EQ(failed.row, 22) << c.what;
        EXPECT_EQ(keys_left(), 0u) << c.what;
        EXPECT_EQ(ed.window.offset, c.offset_after) << c.what;
        EXPECT_EQ(ed.window.dirty, 0) << c.what; // the key that went on typed nothing
        EXPECT_EQ(ed.lost.count, 1u) << c.what;
        EXPECT_EQ(ed.lost.offset, 0x100u) << c.what;
        EXPECT_STREQ(ed.lost.path, file.c_str()) << c.what;
        EXPECT_STREQ(ed.lost.reason, "Input/output error") << c.what;
        std::vector<uint8_t> stored = bytes;
        if (std::string(c.faults) == "sync") stored[0x100] = 0xA1; // written, but not made durable
        EXPECT_EQ(read_file(file), stored) << c.what;
    }
}

TEST_F(IoErrors, AFailedWriteBackAtTheEndIsShownUntilAKeyAndKeptForTheReport) {
    open_file(std::vector<uint8_t>(0x200, 0x11));
    FaultsOn faults(path, "write=0-0x200");
    run_keys({'A', K_ESC, K_ENTER});
    press({K_ENTER, ext_key(0x3B)}); // yes, then F1, both of whose codes are taken
    end_editing();
    EXPECT_EQ(message(last_shown()), "Error writing to File. ");
    EXPECT_EQ(last_shown().row, 22);
    EXPECT_EQ(keys_left(), 0u);
    EXPECT_EQ(ed.keys.scan_waiting, 0);
    EXPECT_EQ(ed.lost.count, 1u);
    EXPECT_EQ(ed.lost.offset, 0u);
    EXPECT_EQ(read_file(path), original);
}

TEST_F(IoErrors, EveryFailedWriteBackIsCountedAndTheFirstKept) {
    open_file(std::vector<uint8_t>(0x400, 0x11));
    FaultsOn faults(path, "write=0x100-0x300");
    run_keys({K_PGDN});
    for (uint16_t digit : {'A', 'B'}) {
        set_cursor(13, 2);
        run_keys({digit, K_PGDN, K_ENTER, 'x'});
    }
    set_cursor(13, 2);
    run_keys({'C', K_PGUP, K_ENTER});
    EXPECT_EQ(ed.lost.count, 2u);
    EXPECT_EQ(ed.lost.offset, 0x100u);
    std::vector<uint8_t> expected = original;
    expected[0x300] = 0xC1; // the one that could be written was
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(IoErrors, AWindowThatCannotBeReadSaysSoAndIsNeverWrittenBack) {
    std::vector<uint8_t> bytes = pattern_bytes(0x400);
    make_file(bytes);
    FaultsOn faults(path, "read=0x180-0x190");
    open_in_editor(path);
    run_keys({});
    EXPECT_EQ(message(last_shown()), std::string(23, ' ')); // the first window reads
    run_keys({K_PGDN});
    EXPECT_EQ(message(last_shown()), "Error reading File.    ");
    EXPECT_EQ(last_shown().row, 2); // the cursor stays in the pane
    EXPECT_EQ(ed.window.len, 0x80); // what was read, and no more
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ed.window.bytes[i], i < 0x80 ? bytes[0x100 + i] : 0) << i;
    run_keys({'F', 'F', K_PGDN});
    EXPECT_EQ(times_asked(save_question), 0);
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(message(last_shown()), "Error reading File.    "); // until a dialog blanks it
    EXPECT_EQ(ed.window.offset, 0x200u);
    EXPECT_EQ(ed.window.unread, 0);
}

TEST_F(IoErrors, TheReadErrorComesBackAfterEveryDialogWhileTheWindowIsShown) {
    make_file(pattern_bytes(0x400));
    FaultsOn faults(path, "read=0x200-0x201");
    open_in_editor(path);
    run_keys({K_F1, '2', K_ENTER}); // F1 blanks the prompt area when it ends
    EXPECT_EQ(message(last_shown()), "Error reading File.    ");
    run_keys({K_F1, K_ESC});
    EXPECT_EQ(message(last_shown()), "Error reading File.    ");
    run_keys({K_F1, '0', K_ENTER});
    EXPECT_EQ(message(last_shown()), std::string(23, ' '));
}

TEST_F(IoErrors, ASearchOverBytesThatCannotBeReadReportsTheErrorNotAMiss) {
    std::vector<uint8_t> bytes(0x100000, 0);
    bytes[0x500] = 0x41;
    bytes[0x90000] = 0x42;
    make_file(bytes);
    FaultsOn faults(path, "read=0x80000-0x80001");
    open_in_editor(path);
    struct Case {
        const char* pattern;
        std::string shown;
        uint64_t offset;
    } cases[] = {
        {"41", "Found.      bytes 4", 0x500}, // before the bad byte
        {"42", "Error reading File.", 0x500}, // behind it: the window stays
        {"43", "Error reading File.", 0x500}, // nowhere, but the scan could not tell
    };
    for (const Case& c : cases) {
        press({K_F2});
        press_text(c.pattern);
        run_keys({K_ENTER});
        EXPECT_EQ(last_shown().row_text(22).substr(0, 19),
                  (c.shown + std::string(19, ' ')).substr(0, 19))
            << c.pattern;
        EXPECT_EQ(ed.window.offset, c.offset) << c.pattern;
    }
}

// The faults themselves, as the tests above and others rely on them.
TEST(FaultShim, FailsOrCorruptsOnlyTheNamedFileInTheNamedRange) {
    TempDir d;
    std::string file = d.file("f.bin", std::vector<uint8_t>(0x40, 0x0F));
    std::string other = d.file("g.bin", std::vector<uint8_t>(0x40, 0x0F));
    int fd = open(file.c_str(), O_RDWR), fd2 = open(other.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_GE(fd2, 0);
    uint8_t buf[0x40];
    {
        FaultsOn faults(file, "read=0x10-0x20 write=0x30-0x31 corrupt=0x21-0x23 sync");
        EXPECT_EQ(pread(fd, buf, 0x40, 0), 0x10);  // the bytes before the bad ones
        EXPECT_EQ(pread(fd, buf, 0x40, 0x18), -1); // starts among them
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(pread(fd, buf, 0x10, 0x20), 0x10); // after them
        EXPECT_EQ(pwrite(fd, "\x01\x02\x03\x04", 4, 0x2E), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(pwrite(fd, "\x01\x02\x03\x04", 4, 0x20), 4); // claims success...
        EXPECT_EQ(fdatasync(fd), -1);
        EXPECT_EQ(fsync(fd), -1);
        EXPECT_EQ(pread(fd2, buf, 0x40, 0), 0x40); // another file is left alone
        EXPECT_EQ(fdatasync(fd2), 0);
    }
    EXPECT_EQ(fdatasync(fd), 0); // and once the test drops the faults, so is this one
    close(fd);
    close(fd2);
    std::vector<uint8_t> expected(0x40, 0x0F);
    expected[0x20] = 0x01, expected[0x21] = 0xFD, expected[0x22] = 0xFC, expected[0x23] = 0x04;
    EXPECT_EQ(read_file(file), expected); // ...but stored the bytes in the range inverted
}

TEST(FaultShim, AFileOfFaultsIsReadAgainAtEveryCall) {
    TempDir d;
    std::string file = d.file("f.bin", std::vector<uint8_t>(0x10, 0));
    std::string faults_file = d.file("faults", std::string("read=0-0x10"));
    int fd = open(file.c_str(), O_RDONLY);
    uint8_t buf[0x10];
    setenv(io_faults_path_var, file.c_str(), 1);
    setenv(io_faults_file_var, faults_file.c_str(), 1);
    EXPECT_EQ(pread(fd, buf, 0x10, 0), -1);
    d.file("faults", std::string(""));
    EXPECT_EQ(pread(fd, buf, 0x10, 0), 0x10);
    unsetenv(io_faults_file_var);
    unsetenv(io_faults_path_var);
    close(fd);
}

TEST_F(IoErrors, TheReadErrorReplacesAWriteErrorAlreadySeen) {
    make_file(pattern_bytes(0x300));
    FaultsOn faults(path, "write=0-0x100 read=0x100-0x200");
    open_in_editor(path);
    run_keys({'4', K_PGDN, K_ENTER, 'x'});
    EXPECT_EQ(message(shown_before_last()), "Error writing to File. ");
    EXPECT_EQ(last_shown().row_text(22), "Error reading File." + std::string(61, ' '));
}

// A write that the system takes but stores other bytes for is caught by reading the
// window back: the same failure as any other, never a success.
TEST_F(IoErrors, AWriteBackReadBackDifferentIsAFailedWrite) {
    open_file(std::vector<uint8_t>(0x300, 0x11));
    run_keys({K_PGDN, 'A'});
    {
        FaultsOn faults(path, "corrupt=0x100-0x101");
        run_keys({K_PGDN, K_ENTER, 'x'});
    }
    EXPECT_EQ(message(shown_before_last()), "Error writing to File. ");
    EXPECT_EQ(ed.window.offset, 0x200u); // the command went on after the key
    EXPECT_EQ(ed.lost.count, 1u);
    EXPECT_EQ(ed.lost.offset, 0x100u);
    EXPECT_STREQ(ed.lost.reason, "the bytes read back differ from the bytes written");
}

TEST_F(IoErrors, AWriteBackThatReadsBackTheSameIsASuccess) {
    open_file(std::vector<uint8_t>(0x300, 0x11));
    run_keys({K_PGDN, 'A'});
    {
        FaultsOn faults(path, "corrupt=0x200-0x300"); // not the window's bytes
        run_keys({K_PGDN, K_ENTER});
    }
    EXPECT_EQ(ed.lost.count, 0u);
    EXPECT_EQ(row_text(22).substr(0, 22), std::string(22, ' '));
    std::vector<uint8_t> expected = original;
    expected[0x100] = 0xA1;
    EXPECT_EQ(read_file(path), expected);
}

// The inspector tells no value for a byte the window could not read: its filler is not
// the file's.
TEST_F(IoErrors, TheInspectorShowsNoValueForBytesAWindowCouldNotRead) {
    make_file(pattern_bytes(0x400));
    FaultsOn faults(path, "read=0x180-0x190");
    open_in_editor(path);
    run_keys({K_PGDN, K_F4});                       // the window of 0x100, read up to 0x180
    for (int i = 0; i < 8; ++i) run_keys({K_DOWN}); // byte 0x180, the first not read
    EXPECT_EQ(message(last_shown()), "Error reading File.    ");
    EXPECT_EQ(last_shown().row_text(23).substr(0, 20), "@000180h = 384  LE  ");
    EXPECT_EQ(last_shown().row_text(23).substr(18), std::string(62, ' '));
}
