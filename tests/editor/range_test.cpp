// The marked range and what is done with it: the mark shown in both panes and named on the
// inspector's row, fills and pastes through the range write (across windows, at the file's
// last byte, over their own source, refused past the end and on a file open read-only,
// beside another writer), their undo and the undo of a saved window, and the write-out.

#include "editor_harness.h"
#include "editor_state.h"
#include "range_write.h"
#include "text_screen.h"
#include "write_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t K_ALT_F = extended_key(scan_alt_f), K_ALT_C = extended_key(scan_alt_c),
                   K_ALT_V = extended_key(scan_alt_v), K_ALT_W = extended_key(scan_alt_w);

class Ranges : public EditorTest {
  protected:
    uint64_t block_before = range_block;
    void TearDown() override { range_block = block_before; }

    // F1 to the byte at offset: the window that holds it, the cursor on it.
    static void go_to(uint64_t offset) {
        char reply[24];
        snprintf(reply, sizeof reply, "@%llX", static_cast<unsigned long long>(offset));
        press({K_F1});
        press_text(reply);
        run_keys({K_ENTER});
    }
    // The mark at first, the cursor at last.
    static void mark(uint64_t first, uint64_t last) {
        go_to(first);
        run_keys({K_F10});
        go_to(last);
    }
    // Alt-F and the list, then the keys given (the answers), run to the next wait.
    static void fill_with(const std::string& list, std::initializer_list<uint16_t> then) {
        press({K_ALT_F});
        press_text(list);
        press({K_ENTER});
        run_keys(then);
    }
    // Whether row 22 began with text while the editor waited for a key.
    static bool asked(const std::string& text) {
        for (const ShownScreen& s : shown_screens())
            if (s.row_text(22).starts_with(text)) return true;
        return false;
    }
    static std::string row(int r) { return last_shown().row_text(r); }
    static std::string row_start(int r, size_t n) { return row(r).substr(0, n); }
    // Another writer's byte, written into the file behind the editor's back.
    void write_behind(uint64_t at, uint8_t value) {
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, &value, 1, static_cast<off_t>(at)), 1);
        close(fd);
    }
};

std::string padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

std::string trimmed(const std::string& row) {
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST_F(Ranges, TheRangeIsShownInBothPanesAndNamedOnTheInspectorRowUntilDropped) {
    open_file(pattern_bytes(0x400));
    mark(0x1F0, 0x20F); // from the mark forward, into the next window
    EXPECT_EQ(ed.window.offset, 0x200u);
    for (int i = 0; i < 0x20; ++i) {
        uint8_t want = i < 0x10 ? attr_range_colour : attr_colour;
        EXPECT_EQ(attr_at(13 + 3 * (i % 16), 2 + i / 16), want) << i;
        EXPECT_EQ(attr_at(63 + i % 16, 2 + i / 16), want) << i;
    }
    EXPECT_EQ(row(23), padded("Range 0001F0h-00020Fh, 20h Bytes   F10 or Esc drops the mark"));
    run_keys({K_PGUP}); // the cursor keeps its cell: now at 0x10F, before the mark
    EXPECT_EQ(row(23), padded("Range 00010Fh-0001F0h, E2h Bytes   F10 or Esc drops the mark"));
    EXPECT_EQ(attr_at(13 + 3 * 0xE, 2), attr_colour);
    EXPECT_EQ(attr_at(13 + 3 * 0xF, 2), attr_range_colour);
    EXPECT_EQ(attr_at(63 + 0x0, 2 + 0xF), attr_range_colour); // 0x1F0, the mark's own
    EXPECT_EQ(attr_at(63 + 0x1, 2 + 0xF), attr_colour);
    run_keys({K_ESC}); // drops the mark, asks nothing
    EXPECT_EQ(ed.mark.set, 0);
    EXPECT_EQ(ed.loop.quit, 0);
    EXPECT_EQ(times_asked(quit_question), 0);
    EXPECT_EQ(row(23), std::string(80, ' '));
    EXPECT_EQ(attr_at(63, 17), attr_colour);
    run_keys({K_F10, K_RIGHT, K_RIGHT, K_F10}); // F10 again drops it too
    EXPECT_EQ(ed.mark.set, 0);
    EXPECT_EQ(row(23), std::string(80, ' '));
    EXPECT_EQ(read_file(path), original);
}

TEST_F(Ranges, AFillRepeatsTheListOverTheRangeAfterOneQuestion) {
    struct Case {
        const char* what;
        size_t file_size;
        uint64_t mark, cursor; // the range's two ends, either way round
        const char* list;
        uint64_t block; // bytes a block of the range write
        const char* question;
    } cases[] = {
        {"across windows", 0x400, 0xF8, 0x107, "1,2,3", 16 << 20,
         "Fill 10h Bytes at 0000F8h-000107h (CR=Yes/ESC=No) ? "},
        {"backward, many blocks", 0x400, 0x2FF, 0x0, "41,,7", 0x7F,
         "Fill 300h Bytes at 000000h-0002FFh (CR=Yes/ESC=No) ? "},
        {"at the last byte", 0x201, 0x1F0, 0x200, "ff", 16 << 20,
         "Fill 11h Bytes at 0001F0h-000200h (CR=Yes/ESC=No) ? "},
        {"one byte", 0x100, 0x42, 0x42, "a,b", 16 << 20,
         "Fill 1h Bytes at 000042h-000042h (CR=Yes/ESC=No) ? "},
    };
    for (const Case& c : cases) {
        reset_harness();
        range_block = c.block;
        open_file(pattern_bytes(c.file_size));
        mark(c.mark, c.cursor);
        fill_with(c.list, {K_ENTER});
        EXPECT_TRUE(asked(c.question)) << c.what;
        uint64_t first = std::min(c.mark, c.cursor), last = std::max(c.mark, c.cursor);
        std::vector<uint8_t> list;
        for (const char* p = c.list;; ++p) { // the lists above: hex pieces, commas
            list.push_back(static_cast<uint8_t>(strtoul(p, nullptr, 16)));
            p = strchr(p, ',');
            if (p == nullptr) break;
        }
        std::vector<uint8_t> expected = original;
        for (uint64_t i = first; i <= last; ++i) expected[i] = list[(i - first) % list.size()];
        EXPECT_EQ(read_file(path), expected) << c.what;
        EXPECT_EQ(ed.mark.set, 0) << c.what;
        char done[80];
        snprintf(done, sizeof done, "Filled %llXh Bytes at %06llXh-%06llXh.",
                 static_cast<unsigned long long>(last - first + 1),
                 static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
        EXPECT_EQ(row(22), padded(done)) << c.what;
        for (int i = 0; i < 256; ++i) // the window read again: the file's bytes
            ASSERT_EQ(ed.window.bytes[i],
                      ed.window.offset + i < expected.size() ? expected[ed.window.offset + i] : 0)
                << c.what;
    }
}

TEST_F(Ranges, TheFillQuestionTellsAListReadOtherwiseThanItMayLook) {
    struct Case {
        const char* typed;
        const char* notice; // row 23 below the question
    } cases[] = {
        {"DEADBEEF", "DEADBEEF is one number: byte EF; separate bytes with commas"},
        {"DE AD", "the list ended at the blank: AD not used"},
        {"41,x", "x is not hex: read as 00"},
        {"41,42", ""},
    };
    for (const Case& c : cases) {
        reset_harness();
        open_file(pattern_bytes(0x100));
        mark(0x10, 0x11);
        fill_with(c.typed, {K_ESC});
        bool told = false;
        for (const ShownScreen& s : shown_screens())
            told = told || (s.row_text(22).starts_with("Fill 2h Bytes at 000010h-000011h") &&
                            s.row_text(23) == padded(c.notice));
        EXPECT_TRUE(told) << c.typed;
        EXPECT_EQ(read_file(path), original) << c.typed;
    }
}

TEST_F(Ranges, EscAtTheFillQuestionOrAtTheListWritesNothingAndKeepsTheMark) {
    open_file(pattern_bytes(0x300));
    mark(0x10, 0x20);
    fill_with("0", {K_ESC});
    run_keys({K_ALT_F, K_ESC});
    EXPECT_EQ(read_file(path), original);
    EXPECT_EQ(ed.mark.set, 1);
    EXPECT_EQ(times_asked(quit_question), 0);
}

TEST_F(Ranges, APendingChangeIsAskedAboutBeforeTheFill) {
    open_file(pattern_bytes(0x300));
    mark(0x110, 0x11F);
    run_keys({K_RIGHT, K_RIGHT, 'A', 'B'}); // 0x120 typed over, the cursor on to 0x121
    fill_with("0", {K_ENTER, K_ENTER});     // saved, then filled
    EXPECT_EQ(times_asked(save_question), 1);
    std::vector<uint8_t> expected = original;
    for (int i = 0x110; i <= 0x121; ++i) expected[i] = 0; // 0x120 saved, then filled over
    EXPECT_EQ(read_file(path), expected);
    run_keys({K_F7, K_ENTER}); // the fill taken back: the saved byte is there again
    expected = original;
    expected[0x120] = 0xAB;
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(Ranges, AnotherWritersByteOutsideTheRangeIsNeverTouched) {
    open_file(pattern_bytes(0x300));
    mark(0x101, 0x1FE);
    // While the question waits, another writer changes the bytes on both sides of the
    // range, in the same window.
    std::vector<uint16_t> keys = {K_ALT_F, '0', K_ENTER, K_ENTER};
    size_t next = 0;
    set_key_source([&]() -> uint16_t {
        if (next == keys.size()) throw KeysExhausted();
        if (next == 3) {
            write_behind(0x100, 0x5A);
            write_behind(0x1FF, 0xA5);
        }
        return keys[next++];
    });
    run_keys({});
    set_key_source(nullptr);
    std::vector<uint8_t> disk = read_file(path);
    EXPECT_EQ(disk[0x100], 0x5A);
    EXPECT_EQ(disk[0x1FF], 0xA5);
    for (int i = 0x101; i <= 0x1FE; ++i) ASSERT_EQ(disk[i], 0) << i;
    EXPECT_EQ(ed.window.bytes[0], 0x5A); // and the window shows them
    EXPECT_EQ(ed.window.bytes[0xFF], 0xA5);
}

TEST_F(Ranges, FillAndPasteAreRefusedOnAFileOpenReadOnlyWhereMarkAndWriteOutWork) {
    open_read_only(pattern_bytes(0x200));
    mark(0x10, 0x1F);
    EXPECT_EQ(ed.mark.set, 1);
    run_keys({K_ALT_F});
    EXPECT_EQ(row(22), padded("File is read-only: changes cannot be saved."));
    run_keys({K_ALT_C, K_ALT_V}); // the copy works, and drops the mark
    EXPECT_EQ(row(22), padded("File is read-only: changes cannot be saved."));
    mark(0x10, 0x1F);
    press({K_ALT_W});
    press_text(dir / "out.bin");
    run_keys({K_ENTER});
    EXPECT_EQ(read_file(dir / "out.bin"),
              std::vector<uint8_t>(original.begin() + 0x10, original.begin() + 0x20));
    EXPECT_EQ(read_file(path), original);
}

TEST_F(Ranges, APasteWritesTheCopiedBytesAtTheCursorAsMemmoveWould) {
    struct Case {
        const char* what;
        uint64_t first, last; // the range copied
        uint64_t to;          // where the cursor is at the paste
    } cases[] = {
        {"across windows", 0x10, 0x2F, 0x1F0},
        {"over its source, forward", 0x100, 0x17F, 0x140},
        {"over its source, backward", 0x140, 0x1BF, 0x100},
        {"ending on the last byte", 0x0, 0xF, 0x2F0},
    };
    for (const Case& c : cases) {
        reset_harness();
        range_block = 0x30;
        open_file(pattern_bytes(0x300));
        mark(c.first, c.last);
        run_keys({K_ALT_C});
        uint64_t len = c.last - c.first + 1;
        char text[80];
        snprintf(text, sizeof text, "Copied %llXh Bytes at %06llXh-%06llXh.",
                 static_cast<unsigned long long>(len), static_cast<unsigned long long>(c.first),
                 static_cast<unsigned long long>(c.last));
        EXPECT_EQ(row(22), padded(text)) << c.what;
        EXPECT_EQ(ed.mark.set, 0) << c.what;
        go_to(c.to);
        run_keys({K_ALT_V, K_ENTER});
        snprintf(text, sizeof text, "Paste %llXh Bytes at %06llXh-%06llXh (CR=Yes/ESC=No) ? ",
                 static_cast<unsigned long long>(len), static_cast<unsigned long long>(c.to),
                 static_cast<unsigned long long>(c.to + len - 1));
        EXPECT_TRUE(asked(text)) << c.what;
        std::vector<uint8_t> expected = original;
        memmove(expected.data() + c.to, original.data() + c.first, len);
        EXPECT_EQ(read_file(path), expected) << c.what;
    }
}

TEST_F(Ranges, APastePastTheEndOfTheFileIsRefusedAndTheFileNeverGrows) {
    open_file(pattern_bytes(0x201));
    mark(0x0, 0xF);
    run_keys({K_ALT_C});
    go_to(0x1F2); // 16 bytes from here reach one past the end
    run_keys({K_ALT_V});
    EXPECT_EQ(row(22), padded("Paste would run past the end of the File: refused."));
    EXPECT_EQ(read_file(path), original);
    run_keys({K_ALT_V}); // nothing copied in a fresh editor
    reset_harness();
    open_in_editor(path);
    run_keys({K_ALT_V});
    EXPECT_EQ(row(22), padded("Nothing copied: Alt-C copies the marked Range."));
}

TEST_F(Ranges, F7TakesBackAFillAPasteAndASavedWindowOneAtATimeNewestFirst) {
    open_file(pattern_bytes(0x400));
    run_keys({'F', 'F', K_PGDN, K_ENTER}); // byte 0 saved as FF
    mark(0x180, 0x27F);
    fill_with("0", {K_ENTER});
    mark(0x300, 0x30F);
    run_keys({K_ALT_C});
    go_to(0x278);
    run_keys({K_ALT_V, K_ENTER}); // over part of the fill
    std::vector<uint8_t> filled = original;
    filled[0] = 0xFF;
    std::fill(filled.begin() + 0x180, filled.begin() + 0x280, 0);
    std::vector<uint8_t> pasted = filled;
    std::copy(original.begin() + 0x300, original.begin() + 0x310, pasted.begin() + 0x278);
    ASSERT_EQ(read_file(path), pasted);

    run_keys({K_F7, K_ESC}); // declined: it stays the next to take back
    EXPECT_TRUE(asked("Undo Paste of 10h Bytes at 000278h-000287h (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(read_file(path), pasted);
    run_keys({K_F7, K_ENTER});
    EXPECT_EQ(row(22), padded("Undone: Paste of 10h Bytes at 000278h-000287h."));
    EXPECT_EQ(read_file(path), filled);
    run_keys({K_F7, K_ENTER});
    EXPECT_TRUE(asked("Undo Fill of 100h Bytes at 000180h-00027Fh (CR=Yes/ESC=No) ? "));
    std::vector<uint8_t> saved = original;
    saved[0] = 0xFF;
    EXPECT_EQ(read_file(path), saved);
    run_keys({K_F7, K_ENTER});
    EXPECT_TRUE(asked("Undo Save of 1h Bytes at 000000h-000000h (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(read_file(path), original);
    EXPECT_EQ(ed.window.bytes[0], original[0x200]); // the window shown is read again
    run_keys({K_F7});
    EXPECT_EQ(row(22), padded("Nothing to undo"));
}

TEST_F(Ranges, ARangeTooLongToKeepSaysSoAndEndsTheUndo) {
    open_file(std::vector<uint8_t>(undo_keep_limit + 1, 0x11));
    run_keys({'A', 'A', K_PGDN, K_ENTER}); // a saved window, before the long fill
    mark(0, undo_keep_limit);
    fill_with("0", {K_ENTER});
    EXPECT_TRUE(asked("Fill 1000001h Bytes at 000000h-1000000h, no Undo (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(read_file(path), std::vector<uint8_t>(undo_keep_limit + 1, 0));
    run_keys({K_F7}); // not even the save before it: the fill wrote over it
    EXPECT_EQ(row(22), padded("Nothing to undo"));
}

TEST_F(Ranges, AnUndoLeavesAnotherWritersBytesAloneAndNamesThem) {
    open_file(pattern_bytes(0x300));
    mark(0x100, 0x1FF);
    fill_with("0", {K_ENTER});
    write_behind(0x120, 0x77);
    write_behind(0x1E0, 0x78);
    run_keys({K_F7, K_ENTER});
    std::vector<uint8_t> expected = original;
    expected[0x120] = 0x77;
    expected[0x1E0] = 0x78;
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(row(22), padded("Undone: Fill of 100h Bytes at 000100h-0001FFh."));
    EXPECT_EQ(row(23),
              padded("2h Bytes changed since by another writer left alone in 000120h-0001E0h"));
}

TEST_F(Ranges, TheWriteOutMakesANewFileAndAsksBeforeWritingOverOne) {
    open_file(pattern_bytes(0x300));
    std::vector<uint8_t> range(original.begin() + 0xF0, original.begin() + 0x210);
    mark(0x20F, 0xF0);
    press({K_ALT_W});
    press_text(dir / "new.bin");
    run_keys({K_ENTER});
    EXPECT_EQ(read_file(dir / "new.bin"), range);
    EXPECT_EQ(row_start(22, 40), "Written 120h Bytes of 0000F0h-00020Fh to");
    EXPECT_EQ(ed.mark.set, 0);

    std::string old = dir.file("old.bin", std::string("keep me"));
    mark(0x0, 0x3);
    press({K_ALT_W});
    press_text(old);
    run_keys({K_ENTER, K_ESC});
    EXPECT_TRUE(asked("File '" + old + "' exists: write over it (CR=Yes/ESC=No) ? "));
    EXPECT_EQ(read_text(old), "keep me");
    EXPECT_EQ(ed.mark.set, 1);
    press({K_ALT_W});
    press_text(old);
    run_keys({K_ENTER, K_ENTER});
    EXPECT_EQ(read_file(old), std::vector<uint8_t>(original.begin(), original.begin() + 4));

    mark(0x0, 0x3); // never into the file being edited
    press({K_ALT_W});
    press_text(path);
    run_keys({K_ENTER});
    EXPECT_EQ(row(22), padded("That is the File being edited: nothing written."));
    EXPECT_EQ(read_file(path), original);
}

// Another process swaps the file a write-out asks to write over, while the question stands,
// for a link to the file being edited (rm out.bin && ln -s r.bin out.bin, or ln r.bin
// out.bin): the answer writes nothing, and says why as for the edited file's own name.
TEST_F(Ranges, AWriteOutNeverWritesTheEditedFileSwappedInWhileItsQuestionStands) {
    struct Case {
        const char* what;
        bool symbolic;
    } cases[] = {{"a symbolic link", true}, {"a hard link", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_harness();
        TempDir d;
        std::vector<uint8_t> bytes = pattern_bytes(0x300);
        path = d.file("r.bin", bytes);
        std::string out = d.file("out.bin", std::string("keep me"));
        open_in_editor(path);
        mark(0x0, 0x20);
        std::vector<uint16_t> keys = {K_ALT_W};
        for (char ch : out) keys.push_back(static_cast<uint8_t>(ch));
        keys.push_back(K_ENTER); // the name
        keys.push_back(K_ENTER); // yes, write over it
        size_t next = 0;
        bool swapped = false;
        set_key_source([&]() -> uint16_t {
            if (!swapped && row_text(22).starts_with("File '" + out + "' exists")) {
                EXPECT_EQ(unlink(out.c_str()), 0);
                EXPECT_EQ(c.symbolic ? symlink(path.c_str(), out.c_str())
                                     : link(path.c_str(), out.c_str()),
                          0);
                swapped = true;
            }
            if (next == keys.size()) throw KeysExhausted();
            return keys[next++];
        });
        run_keys({});
        EXPECT_TRUE(swapped);
        EXPECT_EQ(read_file(path), bytes);
        EXPECT_EQ(row_text(22), padded("That is the File being edited: nothing written."));
        EXPECT_EQ(ed.mark.set, 1);
    }
}

// Names that cannot be written are told at once, with the reason, and no question asks
// whether to write over them.
TEST_F(Ranges, AWriteOutToANameThatCannotBeWrittenSaysWhyBeforeAnyQuestion) {
    open_file(pattern_bytes(0x300));
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    std::string locked = dir.file("locked.bin", std::string("keep me"));
    bool can_lock = make_unwritable(locked);
    struct Case {
        std::string name;
        std::vector<std::string> reasons; // one of them
    } cases[] = {
        {dir / "folder", {"Is a directory"}},
        {dir / "missing/out.bin", {"No such file or directory"}},
        {locked, {"Operation not permitted", "Permission denied"}},
    };
    mark(0x0, 0x3);
    for (const Case& c : cases) {
        if (c.name == locked && !can_lock) continue;
        SCOPED_TRACE(c.name);
        press({K_ALT_W});
        press_text(c.name);
        run_keys({K_ENTER});
        std::string said = trimmed(row(22));
        if (!row(23).starts_with("Range ")) said += " " + trimmed(row(23)); // the message's rest
        bool told = false;
        for (const std::string& reason : c.reasons)
            told = told || trimmed(said).ends_with("': " + reason);
        EXPECT_TRUE(said.starts_with("Error opening File '")) << said;
        EXPECT_TRUE(told) << said;
        EXPECT_FALSE(asked("File '"));
    }
    EXPECT_EQ(read_text(locked), "keep me");
}

// A name too long for the row keeps its end behind "..."; the counts are never cut.
TEST_F(Ranges, AWriteOutsMessageShortensALongNameAndNeverItsCounts) {
    open_file(pattern_bytes(0x300));
    std::string folder = dir / std::string(120, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string out = folder + "/out.bin";
    mark(0x0, 0x20);
    press({K_ALT_W});
    press_text(out);
    run_keys({K_ENTER});
    const std::string before = "Written 21h Bytes of 000000h-000020h to '...";
    std::string tail = out.substr(out.size() - (80 - before.size() - 2));
    EXPECT_EQ(row(22), before + tail + "'.");
    EXPECT_EQ(row(23), std::string(80, ' '));
    EXPECT_EQ(read_file(out), std::vector<uint8_t>(original.begin(), original.begin() + 0x21));
}

// The question before writing over a file with a long name keeps to row 22 as the
// write-out's messages do: the name's end behind "...", the answers whole.
TEST_F(Ranges, TheQuestionForAFileWithALongNameKeepsItsAnswersOnItsRow) {
    open_file(pattern_bytes(0x300));
    std::string folder = dir / std::string(120, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string out = folder + "/out.bin";
    dir.file(std::string(120, 'd') + "/out.bin", std::string("keep me"));
    mark(0x0, 0x20);
    press({K_ALT_W});
    press_text(out);
    run_keys({K_ENTER, K_ESC});
    const std::string before = "File '...", after = "' exists: write over it (CR=Yes/ESC=No) ? ";
    const std::string question =
        before + out.substr(out.size() - (80 - before.size() - after.size())) + after;
    bool asked_on_one_row = false;
    for (const ShownScreen& s : shown_screens())
        if (s.row_text(22) == question) asked_on_one_row = s.row_text(23) == std::string(80, ' ');
    EXPECT_TRUE(asked_on_one_row) << row(22) << "|" << row(23);
    EXPECT_EQ(read_text(out), "keep me");
    press({K_ALT_W});
    press_text(out);
    run_keys({K_ENTER, K_ENTER});
    EXPECT_EQ(read_file(out), std::vector<uint8_t>(original.begin(), original.begin() + 0x21));
}

TEST_F(Ranges, CommandsThatNeedARangeSaySoWithoutOne) {
    open_file(pattern_bytes(0x201));
    for (uint16_t key : {K_ALT_F, K_ALT_C, K_ALT_W}) {
        run_keys({key});
        EXPECT_EQ(row(22), padded("No Range marked: F10 sets the mark.")) << key;
    }
    go_to(0x200);
    run_keys({K_RIGHT, K_RIGHT, K_F10}); // on the last window's filler
    EXPECT_EQ(row(22), padded("Past the end of the File: no mark set."));
    EXPECT_EQ(ed.mark.set, 0);
    run_keys({K_LEFT, K_LEFT, K_F10, K_RIGHT, K_RIGHT, K_ALT_F});
    EXPECT_EQ(row(22), padded("The Range runs past the end of the File."));
}

} // namespace
