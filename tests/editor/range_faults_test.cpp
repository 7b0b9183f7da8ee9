// Range writes that fail midway or are stopped: they end before the next block, say which
// part of the range is written, which may be and which is untouched, read the window again,
// and what was written can be taken back with F7.

#include "editor_harness.h"
#include "editor_state.h"
#include "io_faults.h"
#include "range_write.h"
#include "scan_progress.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr uint16_t K_ALT_F = extended_key(scan_alt_f), K_ALT_C = extended_key(scan_alt_c),
                   K_ALT_V = extended_key(scan_alt_v), K_ALT_W = extended_key(scan_alt_w),
                   K_ALT_X = extended_key(scan_alt_x);

class RangeFaults : public EditorTest {
  protected:
    uint64_t block_before = range_block, quiet_before = search_quiet_ns;
    void SetUp() override {
        EditorTest::SetUp();
        range_block = 0x100;
    }
    void TearDown() override {
        range_block = block_before;
        search_quiet_ns = quiet_before;
    }
    // F1 to the byte at offset (hex digits): the window that holds it, the cursor on it.
    static void go_to(const std::string& offset) {
        press({K_F1});
        press_text("@" + offset);
        run_keys({K_ENTER});
    }
    static void mark(const std::string& first, const std::string& last) {
        go_to(first);
        run_keys({K_F10});
        go_to(last);
    }
};

std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

TEST_F(RangeFaults, AWriteThatFailsMidwaySaysWhichPartIsWritten) {
    struct Case {
        const char* what;
        const char* faults;
        bool paste;          // the range's bytes pasted at 0 from 0x400, else filled with 00
        uint64_t written;    // bytes from 0 that the file holds new
        const char* outcome; // row 22
        const char* parts;   // row 23
    } cases[] = {
        {"fill, a write refused", "write=0x200-0x201", false, 0x200,
         "Error writing to File: Input/output error",
         "Written 000000h-0001FFh, untouched 000200h-0003FFh"},
        {"fill, stored wrong", "corrupt=0x250-0x251", false, 0x300,
         "Error writing to File: the bytes read back differ from the bytes written",
         "Written 000000h-0001FFh, unsure 000200h-0002FFh, untouched 000300h-0003FFh"},
        {"fill, the first block refused", "write=0x0-0x1", false, 0,
         "Error writing to File: Input/output error", "Nothing written: untouched 000000h-0003FFh"},
        {"paste, a write refused", "write=0x300-0x301", true, 0x300,
         "Error writing to File: Input/output error",
         "Written 000000h-0002FFh, untouched 000300h-0003FFh"},
    };
    for (const Case& c : cases) {
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x800);
        path = d.file("f.bin", bytes);
        open_in_editor(path);
        if (c.paste) {
            mark("400", "7FF");
            run_keys({K_ALT_C});
            go_to("0");
        } else {
            mark("0", "3FF");
        }
        FaultsOn faults(path, c.faults);
        if (c.paste) {
            run_keys({K_ALT_V, K_ENTER});
        } else {
            press({K_ALT_F});
            press_text("0");
            run_keys({K_ENTER, K_ENTER});
        }
        EXPECT_EQ(last_shown().row_text(22), padded(c.outcome)) << c.what;
        EXPECT_EQ(last_shown().row_text(23), padded(c.parts)) << c.what;
        std::vector<uint8_t> expected = bytes;
        for (uint64_t i = 0; i < c.written; ++i) expected[i] = c.paste ? bytes[0x400 + i] : 0;
        if (std::string(c.faults).starts_with("corrupt")) expected[0x250] = 0xFF;
        EXPECT_EQ(read_file(path), expected) << c.what;
        for (int i = 0; i < 256; ++i) // the window read again: it shows the file
            ASSERT_EQ(ed.window.bytes[i], expected[ed.window.offset + i]) << c.what;
    }
}

TEST_F(RangeFaults, AnOperationThatFailsMidwaySaysWhichPartIsWrittenAndF7TakesItBack) {
    struct Case {
        const char* faults;
        uint64_t written; // bytes from 0 that the file holds changed
        const char* parts;
    } cases[] = {
        {"write=0x200-0x201", 0x200, "Written 000000h-0001FFh, untouched 000200h-0003FFh"},
        {"read=0x100-0x101", 0x100, "Written 000000h-0000FFh, untouched 000100h-0003FFh"},
        {"corrupt=0x250-0x251", 0x300,
         "Written 000000h-0001FFh, unsure 000200h-0002FFh, untouched 000300h-0003FFh"},
    };
    for (const Case& c : cases) {
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x800);
        path = d.file("f.bin", bytes);
        open_in_editor(path);
        mark("0", "3FF");
        {
            FaultsOn faults(path, c.faults);
            press({K_ALT_X});
            press_text("neg");
            run_keys({K_ENTER, K_ENTER});
        }
        EXPECT_TRUE(row_text(22).starts_with("Error writing to File: ")) << c.faults;
        EXPECT_EQ(row_text(23), padded(c.parts)) << c.faults;
        std::vector<uint8_t> expected = bytes;
        for (uint64_t i = 0; i < c.written; ++i) expected[i] = static_cast<uint8_t>(0u - bytes[i]);
        bool corrupt = std::string(c.faults).starts_with("corrupt");
        if (corrupt) expected[0x250] = static_cast<uint8_t>(~expected[0x250]); // stored inverted
        EXPECT_EQ(read_file(path), expected) << c.faults;
        if (corrupt) continue;
        run_keys({K_F7, K_ENTER});
        EXPECT_EQ(read_file(path), bytes) << c.faults;
    }
}

TEST_F(RangeFaults, EscStopsAFillBeforeTheNextBlockAndF7TakesBackWhatWentIn) {
    open_file(pattern_bytes(0x400));
    mark("0", "3FF");
    search_quiet_ns = 0;
    // Esc typed once the fill has begun: seen after its first block.
    std::vector<uint16_t> keys = {K_ALT_F, 'E', 'E', K_ENTER, K_ENTER};
    size_t next = 0;
    set_key_source([&]() -> uint16_t {
        if (next == keys.size()) throw KeysExhausted();
        if (next == keys.size() - 1) press_while_busy({K_ESC});
        return keys[next++];
    });
    run_keys({});
    set_key_source(nullptr);
    EXPECT_EQ(row_text(22), padded("Fill stopped.")); // the screen as it stands now
    EXPECT_EQ(row_text(23), padded("Written 000000h-0000FFh, untouched 000100h-0003FFh"));
    std::vector<uint8_t> expected = original;
    std::fill(expected.begin(), expected.begin() + 0x100, 0xEE);
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(ed.mark.set, 1); // the range stays marked for another go
    run_keys({K_F7, K_ENTER});
    EXPECT_EQ(last_shown().row_text(22), padded("Undone: Fill of 100h Bytes at 000000h-0000FFh."));
    EXPECT_EQ(read_file(path), original);
}

TEST_F(RangeFaults, ALongFillShowsHowFarItHasCome) {
    open_file(pattern_bytes(0x400));
    mark("0", "3FF");
    search_quiet_ns = 0;
    press({K_ALT_F});
    press_text("EE");
    run_keys({K_ENTER, K_ENTER});
    const std::string progress = "Filling... 000100h  25%   Esc stops"; // one block done
    bool shown = false;
    for (const ShownScreen& s : refreshed_screens())
        shown = shown || s.row_text(22) == padded(progress);
    EXPECT_TRUE(shown);
    EXPECT_EQ(last_shown().row_text(22), padded("Filled 400h Bytes at 000000h-0003FFh."));
    EXPECT_EQ(read_file(path), std::vector<uint8_t>(0x400, 0xEE));
}

TEST_F(RangeFaults, AFileThatIsNoLongerTheOneOpenedIsNotWritten) {
    struct Case {
        const char* what;
        const char* reason;
    } cases[] = {
        {"renamed over", "the file's name leads to another file now"},
        {"grown", "the file's length changed since it was opened"},
    };
    for (const Case& c : cases) {
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x200);
        path = d.file("f.bin", bytes);
        open_in_editor(path);
        mark("10", "1F");
        std::vector<uint8_t> now = bytes;
        if (std::string(c.what) == "grown") now.push_back(0);
        if (std::string(c.what) == "renamed over") // another file takes the name
            ASSERT_EQ(rename(d.file("other.bin", now).c_str(), path.c_str()), 0);
        else // the same file, written one byte longer
            d.file("f.bin", now);
        press({K_ALT_F});
        press_text("0");
        run_keys({K_ENTER, K_ENTER});
        EXPECT_EQ(last_shown().row_text(22),
                  padded(std::string("Error writing to File: ") + c.reason))
            << c.what;
        EXPECT_EQ(last_shown().row_text(23), padded("Nothing written: untouched 000010h-00001Fh"))
            << c.what;
        EXPECT_EQ(read_file(path), now) << c.what;
    }
}

} // namespace

namespace {

std::string trimmed(const std::string& row) {
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

} // namespace

// A write-out onto a file system that fills up midway: the new file holds what the message
// says, no more and no less.
TEST_F(RangeFaults, AWriteOutThatRunsOutOfRoomHoldsWhatItSays) {
    open_file(pattern_bytes(0x800));
    std::string out = dir.file("out.bin", std::string("old"));
    mark("0", "3FF");
    FaultsOn faults(out, "full=0x1A0");
    press({K_ALT_W});
    press_text(out);
    run_keys({K_ENTER, K_ENTER});
    std::string said = trimmed(row_text(22)) + " " + trimmed(row_text(23));
    EXPECT_TRUE(trimmed(said).ends_with("': No space left on device; 100h of 400h Bytes in it."))
        << said;
    EXPECT_EQ(read_file(out), std::vector<uint8_t>(original.begin(), original.begin() + 0x100));
}

// A file cut short by another program while a fill runs: the fill stops at the range's end
// that is no longer there, and says so.
TEST_F(RangeFaults, AFillOverAFileCutShortSaysTheRangesEndIsGone) {
    open_file(pattern_bytes(0x800));
    mark("0", "3FF");
    FaultsOn faults(path, "cut=0x180"); // reads end there once the first block is synced
    press({K_ALT_F});
    press_text("0");
    run_keys({K_ENTER, K_ENTER});
    EXPECT_EQ(last_shown().row_text(22),
              padded("Error writing to File: the file is shorter than the range's end"));
    EXPECT_EQ(last_shown().row_text(23),
              padded("Written 000000h-0000FFh, untouched 000100h-0003FFh"));
}

// Offsets too long for row 23 together: the parts follow the outcome from row 22 on, each
// whole, every offset kept.
TEST_F(RangeFaults, PartsTooLongForOneRowFollowTheOutcomeAndKeepEveryOffset) {
    path = dir.file("big.bin", std::string());
    ASSERT_EQ(truncate(path.c_str(), 0x20000000), 0);
    open_in_editor(path);
    mark("12B00000", "1FFFFFFF");
    FaultsOn faults(path, "corrupt=0x12B00150-0x12B00151");
    press({K_ALT_F});
    press_text("0");
    run_keys({K_ENTER, K_ENTER});
    EXPECT_EQ(trimmed(row_text(22)),
              "Error writing to File: the bytes read back differ from the bytes written.");
    EXPECT_EQ(trimmed(row_text(23)), "Written 12B00000h-12B000FFh, unsure 12B00100h-12B001FFh,");
    EXPECT_EQ(trimmed(row_text(24)), "untouched 12B00200h-1FFFFFFFh");
}

// SIGTERM, SIGHUP or SIGINT while a range is written: the write stops after the block it is
// in, as at Esc, and the editor ends by the signal with the same account on standard error.
TEST_F(RangeFaults, ASignalDuringALongWriteStopsItAtTheNextBlockAndTellsWhatWasWritten) {
    struct Case {
        const char* what;
        int sig;
        const char* account; // NAME stands for the write-out's file
        bool undo;           // the range filled whole with EE first, then undone
    } cases[] = {
        {"fill", SIGTERM,
         "quillmor: Fill stopped.\nquillmor: Written 000000h-0000FFh, untouched 000100h-0003FFh\n",
         false},
        {"paste", SIGHUP,
         "quillmor: Paste stopped.\nquillmor: Written 000000h-0000FFh, untouched "
         "000100h-0003FFh\n",
         false},
        {"undo", SIGINT,
         "quillmor: Undo stopped.\nquillmor: Written 000000h-0000FFh, untouched 000100h-0003FFh\n",
         true},
        {"write-out", SIGTERM, "quillmor: Write stopped: 100h of 400h Bytes in 'NAME'.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x800);
        path = d.file("f.bin", bytes);
        std::string out = d / "out.bin";
        open_in_editor(path);
        std::vector<uint8_t> expected = bytes;
        if (std::string(c.what) == "paste") {
            mark("400", "7FF");
            run_keys({K_ALT_C});
            go_to("0");
            std::copy(bytes.begin() + 0x400, bytes.begin() + 0x500, expected.begin());
        } else {
            mark("0", "3FF");
        }
        if (c.undo) {
            press({K_ALT_F});
            press_text("EE");
            run_keys({K_ENTER, K_ENTER});
            std::fill(expected.begin() + 0x100, expected.begin() + 0x400, 0xEE);
        } else if (std::string(c.what) == "fill") {
            std::fill(expected.begin(), expected.begin() + 0x100, 0);
        }
        signal_during_long_work(c.sig);
        std::string what = c.what;
        if (what == "fill") {
            press({K_ALT_F});
            press_text("0");
            press({K_ENTER, K_ENTER});
        } else if (what == "paste") {
            press({K_ALT_V, K_ENTER});
        } else if (what == "undo") {
            press({K_F7, K_ENTER});
        } else {
            press({K_ALT_W});
            press_text(out);
            press({K_ENTER});
        }
        try {
            run_keys({});
            ADD_FAILURE() << "the editor did not end";
        } catch (const EndedBySignal& end) {
            std::string account = c.account;
            if (size_t at = account.find("NAME"); at != std::string::npos)
                account.replace(at, 4, out);
            EXPECT_EQ(end.sig, c.sig);
            EXPECT_EQ(end.account, account);
        }
        EXPECT_EQ(read_file(path), expected);
        if (what == "write-out") {
            EXPECT_EQ(read_file(out), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 0x100));
        }
    }
}
