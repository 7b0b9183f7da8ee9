// Alt-G on the editor's screen: the number under the cursor, read in the width and byte
// order of the number view on show (u32 LE with the inspector off), taken as a file offset
// and followed; the save question only when the window changes; an offset past the end
// refused with the offset named and nothing moved. In the field view, a field that an
// instance's pos reads goes to where the template puts the instance (elf on the system's
// true against readelf, gpt on an sfdisk disk against fdisk); any other field keeps the
// number's rule.

#include "editor_harness.h"
#include "editor_state.h"
#include "field_view.h"
#include "pane_geometry.h"
#include "test_files.h"
#include "test_process.h"
#include "value_text.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace {

constexpr uint16_t K_ALT_G = extended_key(scan_alt_g), K_ALT_O = extended_key(scan_alt_o),
                   K_ALT_I = extended_key(scan_alt_i), K_ALT_T = extended_key(scan_alt_t);

class FollowOffset : public EditorTest {
  protected:
    static uint64_t cursor_offset() {
        return ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    }
    // A file of 0x2000 bytes with the bytes given at offset.
    void open_with(uint64_t offset, std::vector<uint8_t> value) {
        std::vector<uint8_t> bytes = counting_bytes(0x2000);
        std::copy(value.begin(), value.end(), bytes.begin() + static_cast<long>(offset));
        open_file(bytes);
    }
};

TEST_F(FollowOffset, LandsOnTheByteTheValueNamesInEachWidthAndOrder) {
    struct Case {
        int f4_presses; // the view on show: 0 off, 1 the 16-bit LE, 3 the 64-bit LE, 5 the 16-bit
                        // BE
        std::vector<uint8_t> value;
        uint64_t lands_on;
    } cases[] = {
        {0, {0x34, 0x12, 0x00, 0x00}, 0x1234},                         // u32 LE
        {5, {0x01, 0x80}, 0x180},                                      // u16 BE
        {3, {0x07, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x1F07}, // u64 LE
        {4, {0x10, 0x00, 0x00, 0x00}, 0x10},                           // the floats: u32 LE
        {6, {0x00, 0x00, 0x0A, 0xBC}, 0xABC},                          // u32 BE
    };
    for (const Case& c : cases) {
        reset_harness();
        open_with(0x20, c.value);
        for (int i = 0; i < c.f4_presses; ++i) run_keys({K_F4});
        go_to_byte(0x20);
        run_keys({K_ALT_G});
        EXPECT_EQ(cursor_offset(), c.lands_on) << "after " << c.f4_presses << " F4";
        EXPECT_EQ(ed.window.offset, c.lands_on & ~uint64_t{0xFF});
    }
}

TEST_F(FollowOffset, AsksTheSaveQuestionOnlyWhenTheWindowChanges) {
    open_with(0x20, {0x40, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00});
    go_to_byte(0x23);
    run_keys({'0', '0'});       // a change in the window, and the cursor on 0x24
    run_keys({K_ALT_G, K_ESC}); // to 0x1100: another window, after the question
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(cursor_offset(), 0x1100u);
    go_to_byte(0x1F);
    run_keys({'4', '0'}); // a change, and the cursor on 0x20
    run_keys({K_ALT_G});  // to 0x40: the same window, no question, the change kept
    EXPECT_EQ(cursor_offset(), 0x40u);
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(ed.window.dirty, 1);
}

TEST_F(FollowOffset, AnOffsetPastTheEndIsRefusedWithTheOffsetNamedAndNothingMoves) {
    open_with(0x20, {0x00, 0x20, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12});
    struct Case {
        uint64_t at;
        const char* message;
    } cases[] = {
        {0x20, "Offset 2000h (u32 LE) is past the end (size 2000h)"},
        {0x24, "Offset 12345678h (u32 LE) is past the end (size 2000h)"},
        {0x1FFE, "No u32 LE at the cursor: the file ends first"},
    };
    for (const Case& c : cases) {
        go_to_byte(c.at);
        run_keys({K_ALT_G});
        EXPECT_EQ(last_shown().row_text(22).substr(0, strlen(c.message)), c.message);
        EXPECT_EQ(cursor_offset(), c.at);
    }
}

TEST_F(FollowOffset, IsAJumpTheWayBackKnows) {
    open_with(0x20, {0x34, 0x12, 0x00, 0x00});
    go_to_byte(0x20);
    run_keys({K_ALT_G});
    EXPECT_EQ(cursor_offset(), 0x1234u);
    run_keys({K_ALT_O}); // back to the number followed
    EXPECT_EQ(cursor_offset(), 0x20u);
    run_keys({K_ALT_I});
    EXPECT_EQ(cursor_offset(), 0x1234u);
}

// The number after "key:" in a line of a tool's output.
uint64_t number_after(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(key + ":"); at != std::string::npos)
            return std::stoull(line.substr(at + key.size() + 1));
    ADD_FAILURE() << "no " << key << " in\n" << text;
    return 0;
}

class FollowPosition : public FollowOffset {
  protected:
    static void show_field_view() {
        for (int i = 0; i < inspector_fields; ++i) run_keys({K_F4});
    }
    static bool field_row_names(const std::string& path) {
        return last_shown().row_text(23).find(" " + path + " ") != std::string::npos;
    }
    // A disk of 64 MiB that sfdisk gave a GPT with one partition, opened.
    std::string open_gpt_disk() {
        const std::string img = dir / "disk.img";
        const RunResult made = run_command("truncate -s 64M " + shell_quote(img) +
                                           " && printf 'label: gpt\\nstart=2048, size=8192\\n' | "
                                           "sfdisk -q " +
                                           shell_quote(img));
        EXPECT_EQ(made.status, 0) << made.err;
        path = img;
        original = read_file(img);
        open_in_editor(img);
        return img;
    }
};

TEST_F(FollowPosition, ElfsPhoffAndShoffGoToTheTablesWhereReadelfFindsThem) {
    make_file(read_file("/bin/true"), "true");
    ASSERT_GT(original.size(), 64u);
    ASSERT_EQ(original[4], 2) << "a 64-bit ELF is expected";
    open_in_editor(path);
    const std::string h = command_output("readelf -h " + shell_quote(path));
    const uint64_t ph = number_after(h, "Start of program headers");
    const uint64_t sh = number_after(h, "Start of section headers");
    show_field_view();
    // Every byte of each field, so that the number read from the cursor's byte (which
    // gives another offset from all but the first) cannot pass for the position.
    struct Case {
        uint64_t first;
        uint64_t lands_on;
        const char* shown;
    } cases[] = {
        {0x20, ph, "elf.program_headers[0].type"},
        {0x28, sh, "elf.section_headers[0].name"},
    };
    for (const Case& c : cases)
        for (uint64_t x = c.first; x < c.first + 8; ++x) {
            SCOPED_TRACE(x);
            go_to_byte(x);
            run_keys({K_ALT_G});
            EXPECT_EQ(cursor_offset(), c.lands_on);
            EXPECT_TRUE(field_row_names(c.shown)) << last_shown().row_text(23);
            run_keys({K_ALT_O}); // back to the field followed
            EXPECT_EQ(cursor_offset(), x);
        }
    EXPECT_EQ(times_asked(save_question), 0);
}

TEST_F(FollowPosition, GptsEntriesLbaGoesToTheEntriesAsEditedWithTheSaveQuestion) {
    const std::string img = open_gpt_disk();
    const uint64_t entries = number_after(command_output("fdisk -l -x " + shell_quote(img)),
                                          "Partition entries starting LBA") *
                             512;
    show_field_view();
    for (uint64_t x : {0x248u, 0x24Fu, 0x218u}) { // entries_lba's bytes, and my_lba's
        SCOPED_TRACE(x);
        go_to_byte(x);
        run_keys({K_ALT_G});
        EXPECT_EQ(cursor_offset(), entries);
        EXPECT_TRUE(field_row_names("gpt.entries[0].type_guid")) << last_shown().row_text(23);
        run_keys({K_ALT_I, K_ALT_O}); // nothing ahead: stays; then back
        EXPECT_EQ(cursor_offset(), x);
    }
    // entries_lba typed over as 3: the entries one sector further on, in the bytes as
    // edited; their window is another, so the question comes first (declined here).
    go_to_byte(0x248);
    run_keys({'0', '3', K_ALT_G, K_ESC});
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(cursor_offset(), entries + 512);
    EXPECT_EQ(read_file(img), original);
}

TEST_F(FollowPosition, OtherFieldsAndTheViewNotOnShowKeepTheNumbersRule) {
    open_gpt_disk();
    struct Case {
        bool field_view;
        uint64_t at;
        uint64_t lands_on; // the u32 LE there
    } cases[] = {
        {true, 0x250, 0x80}, // gpt.num_entries: a count that no pos reads
        {true, 0x1C6, 0x1},  // the protective MBR's lba_start
        {true, 0x300, 0x0},  // bytes of no field
        {false, 0x248, 0x2}, // entries_lba with the inspector off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        reset_harness();
        open_in_editor(path);
        if (c.field_view) show_field_view();
        go_to_byte(c.at);
        run_keys({K_ALT_G});
        EXPECT_EQ(cursor_offset(), c.lands_on);
    }
}

TEST_F(FollowPosition, APositionPastTheEndOrOneThatCannotBeComputedIsRefused) {
    std::vector<uint8_t> elf = read_file("/bin/true");
    ASSERT_GT(elf.size(), 64u);
    const uint8_t far[8] = {0x00, 0x00, 0x00, 0x01}; // phoff 1000000h, little-endian
    std::copy(std::begin(far), std::end(far), elf.begin() + 0x20);
    open_file(elf);
    show_field_view();
    go_to_byte(0x22);
    run_keys({K_ALT_G});
    char refusal[81];
    snprintf(refusal, sizeof refusal,
             "Offset 1000000h (elf.program_headers) is past the end (size %llXh)",
             static_cast<unsigned long long>(elf.size()));
    EXPECT_EQ(last_shown().row_text(22).substr(0, strlen(refusal)), refusal);
    EXPECT_EQ(cursor_offset(), 0x22u);
    // A template of the user's whose pos divides by a field that is 0.
    const std::string ksy = dir.file("ptr.ksy", "meta:\n  id: ptr\n  endian: le\nseq:\n"
                                                "  - id: base\n    type: u2\n"
                                                "  - id: scale\n    type: u1\n"
                                                "instances:\n  target:\n"
                                                "    pos: base / scale\n    type: u1\n");
    reset_harness();
    ASSERT_EQ(load_templates({ksy}), "");
    open_file({0x10, 0x00, 0x00, 0x00});
    show_field_view();
    run_keys({K_ALT_T, 'p', 't', 'r', K_ENTER, K_ALT_G});
    const std::string why = "No position for ptr.target: division by zero";
    EXPECT_EQ(last_shown().row_text(22).substr(0, why.size()), why);
    EXPECT_EQ(cursor_offset(), 0u);
}

} // namespace
