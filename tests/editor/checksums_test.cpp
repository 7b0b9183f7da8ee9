// Alt-H on the editor's screen, against sha256sum, sha1sum, md5sum and Python's zlib.crc32
// on the same bytes: a marked range across windows, the whole file without a mark, a file
// with holes, the window's unsaved change asked about first, the further Alt-H that shows
// the SHA-256, what goes to the clipboard, and Esc stopping a long run.

#include "digest_references.h"
#include "editor_harness.h"
#include "editor_state.h"
#include "scan_progress.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr uint16_t K_ALT_H = extended_key(scan_alt_h);

std::string trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

class Checksums : public EditorTest {
  protected:
    static std::string row(int r) { return trimmed(last_shown().row_text(r)); }

    // Both pages of Alt-H's rows against the references for the range, and the clipboard.
    void expect_sums(uint64_t first, uint64_t len, const std::string& at) {
        std::vector<std::string> want = reference_digests(path, first, len);
        EXPECT_EQ(row(22), "crc32 " + want[0] + "  md5 " + want[1] + "  " + at);
        EXPECT_EQ(row(23), "sha1 " + want[2] + "  (Alt-H: sha256)");
        ASSERT_FALSE(clipboard_copies().empty());
        EXPECT_EQ(clipboard_copies().back(), "crc32 " + want[0] + "\nmd5 " + want[1] + "\nsha1 " +
                                                 want[2] + "\nsha256 " + want[3] + "\n");
        size_t copies = clipboard_copies().size();
        run_keys({K_ALT_H}); // the rest, without a second run
        EXPECT_EQ(row(22), "sha256 " + want[3]);
        char count[40];
        snprintf(count, sizeof count, "of %llXh Bytes ", static_cast<unsigned long long>(len));
        EXPECT_EQ(row(23), count + at + "  (Alt-H: crc32, md5, sha1)");
        EXPECT_EQ(clipboard_copies().size(), copies);
        run_keys({K_ALT_H}); // and round again
        EXPECT_EQ(row(22).substr(0, 6), "crc32 ");
    }
};

TEST_F(Checksums, OfAMarkedRangeAcrossWindowsAgreeWithTheReferences) {
    open_file(pattern_bytes(0x1000, 38));
    go_to_byte(0x1F0);
    run_keys({K_F10});
    go_to_byte(0x5A3);
    run_keys({K_ALT_H});
    expect_sums(0x1F0, 0x5A3 - 0x1F0 + 1, "at 0001F0h-0005A3h");
    EXPECT_EQ(ed.mark.set, 1); // the mark stands: nothing was written
}

TEST_F(Checksums, WithoutAMarkAreOfTheWholeFileAsItHoldsItsBytes) {
    open_file(pattern_bytes(0x2345, 39));
    type_over(5, static_cast<uint8_t>(original[5] ^ 0xFF)); // a change, declined at the question
    run_keys({K_ALT_H, K_ESC});                             // the question first, its answer no
    EXPECT_EQ(times_asked(save_question), 1);
    expect_sums(0, 0x2345, "at 000000h-002344h");
    EXPECT_EQ(read_file(path), original);
}

TEST_F(Checksums, CountTheZerosOfAFilesHoles) {
    make_file({});
    SparseFile sparse = make_sparse_file(path, 3 << 20);
    if (sparse.path.empty()) GTEST_SKIP() << "this file system keeps no holes";
    open_in_editor(path);
    run_keys({K_ALT_H});
    expect_sums(0, sparse.bytes.size(), "at 000000h-2FFFFFh");
}

TEST_F(Checksums, OfAnEmptyFileAreThoseOfNoBytes) {
    open_file({});
    run_keys({K_ALT_H});
    expect_sums(0, 0, "at 000000h");
}

// A run through a large file of holes that counts as long from its first step on.
class LongChecksums : public Checksums {
  protected:
    uint64_t quiet_before = search_quiet_ns;
    void SetUp() override {
        Checksums::SetUp();
        search_quiet_ns = 0;
        make_file({});
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(ftruncate(fd, 64 << 20), 0);
        close(fd);
        open_in_editor(path);
    }
    void TearDown() override { search_quiet_ns = quiet_before; }
};

TEST_F(LongChecksums, ShowTheirProgressAndEscStopsThem) {
    press_while_busy({'x', K_ESC});
    run_keys({K_ALT_H});
    bool progress_shown = false;
    for (const ShownScreen& screen : refreshed_screens())
        progress_shown = progress_shown || screen.row_text(22).starts_with("Checksums... ");
    EXPECT_TRUE(progress_shown);
    EXPECT_EQ(row(22), "Checksums stopped.");
    EXPECT_TRUE(clipboard_copies().empty());
    EXPECT_EQ(ed.window.dirty, 0); // the x never reached the window
    EXPECT_EQ(keys_left(), 0u);
}

} // namespace
