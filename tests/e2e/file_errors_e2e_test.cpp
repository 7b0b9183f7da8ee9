// The real editor when files misbehave under it: a name that now means another file,
// reads and writes that fail, and names that hold control characters.

#include "test_files.h"
#include "test_process.h"
#include "tmux_session.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

// Each test starts the built editor in a tmux session on files in its own temporary directory,
// sends keys, and waits for the screen to show each result before it types on or reads the files
// back. Two tests run it through with_faults, which makes chosen byte ranges of one file fail; the
// other two need only a rename, a hard link or a name that does not exist. Where the exit status
// matters, the shell echoes it after the editor ends and then sleeps, so that it stays on the
// screen to be read.
static const std::string quillmor = QUILLMOR_BIN;

// The editor's command line with the reads and writes of file failing as faults says
// (see io_faults.h).
static std::string with_faults(const std::string& file, const std::string& faults) {
    // The assignments stand before the command, so the shell gives them to the editor alone and
    // not to what a caller appends after it. AddressSanitizer refuses to start when another
    // library is loaded ahead of its runtime, as a preloaded one is, unless its link order check
    // is off.
    return "QUILLMOR_FAULT_PATH=" + shell_quote(file) + " QUILLMOR_FAULTS=" + shell_quote(faults) +
           " LD_PRELOAD=" + shell_quote(IO_FAULTS_LIB) + " ASAN_OPTIONS=verify_asan_link_order=0 " +
           quillmor + " " + shell_quote(file);
}

TEST(FileErrors, AFailedSwitchWritesTheOldFileEvenWhenItsNameNowMeansAnother) {
    TempDir dir;
    std::string file = dir.file("t.bin", counting_bytes(0x300));
    std::string kept = dir.path + "/kept.bin";
    // The second hard link keeps the old file reachable once the rename below takes t.bin away
    // from it; without it the test could not read what was saved there.
    ASSERT_EQ(link(file.c_str(), kept.c_str()), 0);
    TmuxSession t(80, 25, "cd " + shell_quote(dir.path) + " && " + quillmor + " t.bin");
    ASSERT_TRUE(t.wait_for_text("000300  ║ F5-Load")) << t.dump();
    std::vector<unsigned char> newcomer(0x300, 0xEE);
    ASSERT_EQ(rename(dir.file("new.bin", newcomer).c_str(), file.c_str()), 0);
    t.keys({"F5"});
    t.text("missing.bin");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Error opening File 'missing.bin'")) << t.dump();
    // Two hex digits change byte 0 from 00 to 42, so that leaving the window raises the save
    // question.
    t.text("42");
    t.keys({"PageDown"});
    ASSERT_TRUE(t.wait_for_text("Save patched Sector")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
    // The newcomer must still be all EE: a save that opened t.bin by name again would have landed
    // here.
    EXPECT_EQ(read_file(file), newcomer);
    std::vector<unsigned char> expected = counting_bytes(0x300);
    expected[0] = 0x42;
    EXPECT_EQ(read_file(kept), expected);
}

TEST(FileErrors, AQuitAfterAFailedSaveEndsWithStatusOneAndALineNamingTheWindow) {
    struct Case {
        const char* faults;
        const char* reason;
        std::vector<unsigned char> stored; // what the file holds afterwards
    } cases[] = {
        {"write=0x100-0x200", "Input/output error", counting_bytes(0x300)},
        // The system took the bytes but stores others: the read-back finds it out.
        {"corrupt=0x100-0x200", "the bytes read back differ from the bytes written", {}},
    };
    cases[1].stored = counting_bytes(0x300); // the one byte written, every bit flipped
    // 41 is typed over the 00 at 100h, so the file ends up with BE there; the cast drops the high
    // bits that ~ sets in an int.
    cases[1].stored[0x100] = static_cast<unsigned char>(~0x41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        TempDir dir;
        std::string file = dir.file("f.bin", counting_bytes(0x300));
        std::string err = dir.path + "/err";
        TmuxSession t(80, 25,
                      with_faults(file, c.faults) + " 2>" + shell_quote(err) +
                          "; echo status=$?; sleep 60");
        ASSERT_TRUE(t.wait_for_text("000300  ║ F5-Load")) << t.dump();
        // The faults cover 100h to 200h, so the edit has to be made in the second window to meet
        // them.
        t.keys({"PageDown"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 2, "▒  000100"); })) << t.dump();
        t.text("41");
        t.keys({"Escape"});
        ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("Save patched Sector")) << t.dump();
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([](auto& s) { return row_starts(s, 22, "Error writing to File."); }))
            << t.dump();
        // A message that only flashed by would pass the wait above; it must still stand after 300
        // ms, until a key is pressed.
        usleep(300000);
        EXPECT_TRUE(row_starts(t.screen(), 22, "Error writing to File.")) << t.dump(); // it waits
        t.keys({"x"});
        ASSERT_TRUE(t.wait_for_text("status=1")) << t.dump();
        EXPECT_EQ(read_file(file), c.stored);
        std::vector<unsigned char> text = read_file(err);
        // The whole of standard error is compared, so a second line or a repeated message fails
        // too.
        EXPECT_EQ(std::string(text.begin(), text.end()),
                  "quillmor: " + file +
                      ": the changes to the window at offset 0x100 were not written: " + c.reason +
                      "\n");
    }
}

TEST(FileErrors, AWindowThatCannotBeReadSaysSo) {
    TempDir dir;
    std::string file = dir.file("f.bin", counting_bytes(0x300));
    TmuxSession t(80, 25, with_faults(file, "read=0x180-0x181") + "; echo status=$?; sleep 60");
    ASSERT_TRUE(t.wait_for_text("000300  ║ F5-Load")) << t.dump();
    EXPECT_FALSE(row_starts(t.screen(), 22, "Error reading File."));
    t.keys({"PageDown"});
    // Rows hold 16 bytes from row 2 on, so row 9 starts at 100h + 7 * 10h = 170h, the last row
    // before the unreadable byte: what was read ahead of the failure is still shown.
    ASSERT_TRUE(t.wait_for([](auto& s) {
        return row_starts(s, 22, "Error reading File.") && row_starts(s, 9, "▒  000170  ║ 70 71");
    })) << t.dump();
    // Digits typed into a window that could not be read must leave nothing to save, as the status
    // 0 and the unchanged file below confirm.
    t.text("4142");
    t.keys({"PageDown", "Escape"}); // no save question on the way
    ASSERT_TRUE(t.wait_for_text("Do you want to quit")) << t.dump();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("status=0")) << t.dump();
    EXPECT_EQ(read_file(file), counting_bytes(0x300));
}

TEST(FileErrors, NamesShowTheirControlCharactersAsEscapesOnATerminalAndRedirected) {
    TempDir dir;
    // Sent raw, these bytes would switch the terminal to reverse video and ring its bell; the
    // expected text spells them out as a backslash, x and two hex digits.
    std::string name = dir.path + "/bad\x1b[7mname\x07";
    std::string shown = dir.path + "/bad\\x1B[7mname\\x07";
    // Without an argument the name goes to the editor, with d to the dump.
    for (const std::string& args : {std::string(), std::string("d ")}) {
        TmuxSession t(80, 25,
                      quillmor + " " + args + shell_quote(name) + "; echo status=$?; sleep 60");
        ASSERT_TRUE(t.wait_for_text("status=1")) << t.dump();
        EXPECT_TRUE(row_starts(t.last_screen(), 0, "Error opening File '" + shown + "'"))
            << t.dump();
        EXPECT_TRUE(row_starts(t.last_screen(), 1, "quillmor: " + shown + ": No such file"))
            << t.dump();
        // Redirected, the same: a log or a pager is no safer; the dump's standard output
        // is its own.
        RunResult r = run_command(quillmor + " " + args + shell_quote(name) + " </dev/null");
        std::string opening = "Error opening File '" + shown + "'\n";
        std::string reason = "quillmor: " + shown + ": No such file";
        EXPECT_EQ(r.out, args.empty() ? opening : "");
        // Finding the text at position 0 is a prefix test, which leaves the rest of the system's
        // message open. The editor's opening line goes to standard output, the dump's to standard
        // error ahead of the reason.
        EXPECT_EQ(r.err.rfind(args.empty() ? reason : opening + reason, 0), 0u) << r.err;
    }
}
