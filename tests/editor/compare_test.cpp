// The compare with another file: the scan of two files against a plain one, the attribute
// of the differing bytes, and F9 and Shift-F9 from stretch to stretch, past the end of the
// shorter file too.

#include "compare.h"
#include "compare_window.h"
#include "diff_scan.h"
#include "editor_harness.h"
#include "editor_state.h"
#include "exact_scan.h"
#include "sector_window.h"
#include "text_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

// Two levels are checked here: find_in_pair called directly on pairs of open files, and the editor
// driven by keys with its screen read back. The first test needs no editor and works out each
// expected answer with a plain loop over the bytes in memory. The Compare tests open a file, name
// the second one through compare_with, run keys, and then read the cursor, the window offset, row
// 22 or a cell's attribute. The editor's state in ed outlives a single pass, so a test that loops
// over set-ups resets the harness before it opens the next file.
TEST(PairScan, AgreesWithThePlainCompareBothWaysAcrossItsReads) {
    std::mt19937 rng(20261224);
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        // Every fourth round makes files longer than two reads of the scan, so a range or a match
        // can lie beyond a read's edge; the other rounds stay below 3000 bytes and may be empty.
        size_t size = round % 4 == 0 ? 2 * search_read_size + rng() % 5000 : rng() % 3000;
        std::vector<uint8_t> a(size), b;
        for (auto& x : a) x = static_cast<uint8_t>(rng() % 4);
        b = a;
        // At most five flips of the lowest bit. Two flips at the same index cancel out, so b can
        // still equal a.
        for (int k = rng() % 6; k > 0 && size > 0; --k) b[rng() % size] ^= 1; // a few differ
        int fa = open(dir.file("a.bin", a).c_str(), O_RDONLY);
        int fb = open(dir.file("b.bin", b).c_str(), O_RDONLY);
        for (int q = 0; q < 20; ++q) {
            // The range is [from, to) and to never exceeds size. With size 10 and from 4, the
            // remainder is taken by 7, so to lies between 4 and 10 and the range may be empty.
            uint64_t from = size == 0 ? 0 : rng() % size, to = from + rng() % (size + 1 - from);
            bool equal = rng() % 2 == 0, backward = rng() % 2 == 0;
            long long want = -1;
            // The loop always walks upwards: forward keeps the first match, backward lets each
            // later one replace it. For a = 1 2 3 and b = 1 3 3, equal gives 0 forward and 2
            // backward, while differing gives 1 both ways.
            for (uint64_t p = from; p < to; ++p)
                if ((a[p] == b[p]) == equal && (want < 0 || backward))
                    want = static_cast<long long>(p);
            // Both settings must give the same answer. error starts at -1, so the 0 expected below
            // has to come from the call itself.
            for (bool avx2 : {true, false}) {
                use_compare_avx2(avx2);
                uint64_t at = 0;
                int error = -1;
                bool found = find_in_pair(fa, fb, from, to, equal, backward, &at, &error);
                ASSERT_EQ(found ? static_cast<long long>(at) : -1, want)
                    << "size " << size << " from " << from << " to " << to
                    << (equal ? " equal" : " differing") << (backward ? " backward" : "")
                    << (avx2 ? " AVX2" : "");
                EXPECT_EQ(error, 0);
            }
        }
        // The loop above ends with AVX2 switched off, and the setting outlives this test.
        use_compare_avx2(true);
        close(fa);
        close(fb);
    }
}

class Compare : public EditorTest {
  protected:
    std::string other;
    // Needs a file already open in the editor. The keys of the F8 dialog are queued first, and the
    // empty run_keys then plays them, so the screen afterwards already shows the comparison.
    void compare_with(const std::vector<uint8_t>& bytes) {
        other = dir.file("other.bin", bytes);
        press({extended_key(scan_f8)});
        press_text(other);
        press({K_ENTER});
        run_keys({});
    }
    std::string message() const { return last_shown().row_text(22); }
    // In the hex pane both digits of a byte give the same index: columns 16 and 17 both yield 1,
    // since (16 - 12) / 3 and (17 - 12) / 3 round down to it. With window 0x100 and row 3 that is
    // 0x100 + 1 + 16 = 0x111.
    uint64_t cursor_offset() const {
        return ed.window.offset +
               (ed.cursor.pane == 'h' ? (ed.screen.hw_col - 12) / 3 : ed.screen.hw_col - 63) +
               16 * (ed.screen.hw_row - 2);
    }
    // A row is 80 pairs of character and attribute, hence 160 bytes, with the attribute second.
    // Column 13 of row 3 is at 480 + 26 + 1 = 507.
    static uint8_t attr(const ShownScreen& s, int col, int row) {
        return s.cells[row * 160 + col * 2 + 1];
    }
    // The text may be at most 80 characters; beyond that the unsigned subtraction wraps.
    static std::string padded(const std::string& text) {
        return text + std::string(80 - text.size(), ' ');
    }
};

static const uint16_t K_F8 = extended_key(scan_f8), K_F9 = extended_key(scan_f9),
                      K_SHIFT_F9 = extended_key(scan_shift_f9);

TEST_F(Compare, TheDifferingBytesShowInBothPanesAndATypedOneAsTyped) {
    for (bool mono : {false, true}) {
        reset_harness(mono);
        std::vector<uint8_t> bytes(0x200, 'a'), others = bytes;
        // Row 3 shows bytes 0x10 to 0x1F, so these two stand at positions 1 and 2 of that row.
        others[0x11] = 'b', others[0x12] = 'b';
        open_file(bytes);
        compare_with(others);
        const uint8_t normal = mono ? attr_mono : attr_colour;
        const uint8_t differs = mono ? attr_differs_mono : attr_differs_colour;
        const uint8_t changed = mono ? attr_changed_mono : attr_changed_colour;
        const ShownScreen s = last_shown();
        EXPECT_EQ(attr(s, 13 + 3 * 0, 3), normal);
        EXPECT_EQ(attr(s, 13 + 3 * 1, 3), differs);
        EXPECT_EQ(attr(s, 14 + 3 * 2, 3), differs);
        EXPECT_EQ(attr(s, 15 + 3 * 1, 3), normal); // the blank between
        EXPECT_EQ(attr(s, 63 + 1, 3), differs);
        EXPECT_EQ(attr(s, 63 + 3, 3), normal);
        set_cursor(13 + 3 * 1, 3);
        run_keys({'6', '2'}); // typed to what the other file holds: unsaved, and so marked
        EXPECT_EQ(attr(last_shown(), 13 + 3 * 1, 3), changed);
        EXPECT_EQ(attr(last_shown(), 63 + 1, 3), changed);
        set_cursor(13, 2);
        // Byte 0 becomes 'b' while the other file has 'a' there, and byte 0x11 becomes equal to
        // the other's. The save happens on leaving the window, so PgUp is needed to see both
        // results.
        run_keys({'6', '2', K_PGDN, K_ENTER}); // saved: it now differs as a byte of the file
        EXPECT_EQ(attr(last_shown(), 13, 2), normal);
        run_keys({K_PGUP});
        EXPECT_EQ(attr(last_shown(), 13, 2), differs);
        EXPECT_EQ(attr(last_shown(), 13 + 3 * 1, 3), normal); // the same as the other's now
    }
}

TEST_F(Compare, F9AndShiftF9GoFromStretchToStretchAcrossSectorsAndPastTheShorterEnd) {
    // This leaves four stretches: 0x10-0x12, 0xFF-0x100, 0x2A0 alone, and 0x300-0x47F, where only
    // the edited file has bytes.
    std::vector<uint8_t> bytes(0x480, '.'), others(0x300, '.');
    for (size_t at : {0x10, 0x11, 0x12, 0xFF, 0x100, 0x2A0}) others[at] = '#';
    open_file(bytes);
    compare_with(others);
    // The steps form one walk, each starting where the last one left the cursor. A null message
    // marks a plain cursor move, after which row 22 is not checked.
    struct Step {
        uint16_t key;
        uint64_t offset, window;
        const char* message;
    } steps[] = {
        {K_F9, 0x10, 0x000, "Bytes differ."},
        {K_F9, 0xFF, 0x000, "Bytes differ."}, // the stretch runs into the next sector
        {K_F9, 0x2A0, 0x200, "Bytes differ."},
        {K_F9, 0x300, 0x300, "Past the end of the other file: it is shorter."},
        {K_F9, 0x300, 0x300, "No more differences."},
        {K_SHIFT_F9, 0x2A0, 0x200, "Bytes differ."},
        {K_SHIFT_F9, 0xFF, 0x000, "Bytes differ."},
        {K_RIGHT, 0xFF, 0x000, nullptr}, // the low digit: still the same byte
        {K_DOWN, 0x10F, 0x100, nullptr},
        {K_SHIFT_F9, 0xFF, 0x000, "Bytes differ."}, // from a byte after the stretch's start
        {K_SHIFT_F9, 0x10, 0x000, "Bytes differ."},
        {K_SHIFT_F9, 0x10, 0x000, "No difference before this one."},
    };
    for (const Step& st : steps) {
        run_keys({st.key});
        const std::string told = st.message != nullptr ? st.message : "a move";
        EXPECT_EQ(cursor_offset(), st.offset) << told;
        EXPECT_EQ(ed.window.offset, st.window) << told;
        if (st.message != nullptr) {
            EXPECT_EQ(message(), padded(st.message));
        }
    }
}

TEST_F(Compare, PastTheEndOfTheEditedFileTheCursorStandsAsNearAsItCan) {
    // 0x150 ends inside a window, which leaves a cell for offset 0x150. 0x200 ends on a sector
    // boundary, so no window of the file holds offset 0x200 and the cursor stops on 0x1FF.
    for (size_t size : {0x150, 0x200}) {
        reset_harness();
        open_file(std::vector<uint8_t>(size, 'x'));
        compare_with(std::vector<uint8_t>(0x400, 'x'));
        run_keys({K_F9});
        EXPECT_EQ(message(), padded("Past the end of this file: the other file is longer."));
        EXPECT_EQ(cursor_offset(), size % 256 != 0 ? size : size - 1) << size;
        if (size % 256 != 0) { // the cell past the end, shown as differing
            // For 0x150 this is column 13 of row 7.
            EXPECT_EQ(attr(last_shown(), 13 + 3 * (size % 16), 2 + (size % 256) / 16),
                      attr_differs_colour);
        }
    }
}

TEST_F(Compare, TheOtherFileIsReadAgainWhenTheWindowMovesAndNeverWritten) {
    std::vector<uint8_t> bytes(0x200, 'a');
    open_file(bytes);
    compare_with(bytes);
    EXPECT_EQ(attr(last_shown(), 13, 2), attr_colour);
    // One byte is changed in place behind the editor's back, leaving the length alone.
    int fd = open(other.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "z", 1, 0), 1);
    close(fd);
    run_keys({K_PGDN, K_PGUP});
    EXPECT_EQ(attr(last_shown(), 13, 2), attr_differs_colour);
    run_keys({K_F9});
    EXPECT_EQ(cursor_offset(), 0u); // from the cursor's own byte it goes on to the next
    EXPECT_EQ(message(), padded("No more differences."));
    // Byte 0 of the edited file is saved as 0x77; had the write reached the other file, its 'z'
    // would be gone.
    run_keys({'7', '7', K_PGDN, K_ENTER, K_PGUP});
    EXPECT_EQ(read_file(other)[0], 'z');
}

TEST_F(Compare, WithoutAnOtherFileF9SaysHowToNameOneAndABadNameIsRefused) {
    open_file(std::vector<uint8_t>(0x100, 'a'));
    run_keys({K_F9});
    EXPECT_EQ(message(), padded("No file to compare with: F8 names one."));
    press({K_F8});
    press_text("missing.bin");
    run_keys({K_ENTER});
    EXPECT_EQ(message(), padded("Error opening File 'missing.bin'"));
    // The failed open must leave no half-set comparison, so the answer is the same as before F8.
    run_keys({K_SHIFT_F9});
    EXPECT_EQ(message(), padded("No file to compare with: F8 names one."));
}
