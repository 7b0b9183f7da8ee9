// The field view on the editor's screen: the field under the cursor on the inspector's
// row and its bytes marked in both panes, changing as bytes are typed; Alt-N and Alt-M
// from field to field across windows, with the save question; Alt-T applying a
// template at the cursor's byte, by name, the user's own from their folder too.
#include "editor_harness.h"
#include "editor_state.h"
#include "field_state.h"
#include "field_view.h"
#include "pane_geometry.h"
#include "test_files.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t K_ALT_T = extended_key(scan_alt_t), K_ALT_N = extended_key(scan_alt_n),
                   K_ALT_M = extended_key(scan_alt_m), K_ALT_O = extended_key(scan_alt_o);

// 2 KiB whose first sector is an MBR with one partition at 2048 of 20480 sectors; the
// same sector again at at, when given.
std::vector<uint8_t> disk(size_t at = 0) {
    std::vector<uint8_t> b(0x800);
    b[at + 0x1BE] = 0x80;
    b[at + 0x1C2] = 0x83;
    b[at + 0x1C7] = 0x08;
    b[at + 0x1CB] = 0x50;
    b[at + 510] = 0x55;
    b[at + 511] = 0xAA;
    return b;
}

// Whether a screen shown while the editor waited had question at the start of row 22.
bool was_asked(const std::string& question) {
    for (const ShownScreen& s : shown_screens())
        if (s.cells_text(22, 0, static_cast<int>(question.size())) == question) return true;
    return false;
}

std::string row_of(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

class FieldView : public EditorTest {
  protected:
    // F1 to a byte, then F4 through the number views to the field view.
    void view_at(const std::string& hex) {
        std::vector<uint16_t> keys = {K_F1, '@'};
        for (char c : hex) keys.push_back(static_cast<uint16_t>(c));
        keys.push_back(K_ENTER);
        for (int i = 0; i < 9; ++i) keys.push_back(K_F4);
        press_keys(keys);
        run_keys({});
    }
    uint64_t cursor() const {
        return ed.window.offset + static_cast<uint64_t>(cursor_place().index);
    }
};

} // namespace

TEST_F(FieldView, NamesTheFieldUnderTheCursorAndChangesAsBytesAreTyped) {
    open_file(disk());
    view_at("1C6");
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001C6h mbr.partitions[0].lba_start u4le = 2048 (800h)"));
    // Its four bytes are marked in both panes, and the bytes beside them are not.
    for (int i = 0x1C6 - 0x100; i < 0x1CA - 0x100; ++i) {
        EXPECT_EQ(attr_at(place_col({'h', i, 0}), place_row(i)), attr_field_colour) << i;
        EXPECT_EQ(attr_at(place_col({'a', i, 0}), place_row(i)), attr_field_colour) << i;
    }
    EXPECT_NE(attr_at(place_col({'h', 0xCA, 0}), place_row(0xCA)), attr_field_colour);
    EXPECT_NE(attr_at(place_col({'h', 0xC5, 0}), place_row(0xC5)), attr_field_colour);
    run_keys({'F', 'F'}); // typed over: 1C6h is FFh, the cursor on 1C7h
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001C7h mbr.partitions[0].lba_start u4le = 2303 (8FFh)"));
    run_keys({'1', '0'});
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001C8h mbr.partitions[0].lba_start u4le = 4351 (10FFh)"));
    run_keys({K_LEFT, K_LEFT, K_LEFT, K_LEFT, K_LEFT, K_LEFT}); // 1C5h
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001C5h mbr.partitions[0].chs_end.cylinder_low u1 = 0 (0h)"));
    run_keys({K_PGDN, K_ESC}); // the window's changes declined: the file's bytes again
    run_keys({K_PGUP});
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001C5h mbr.partitions[0].chs_end.cylinder_low u1 = 0 (0h)"));
    run_keys({K_RIGHT, K_RIGHT});
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001C6h mbr.partitions[0].lba_start u4le = 2048 (800h)"));
}

TEST_F(FieldView, BytesOfNoFieldAndFilesOfNoTemplateSaySo) {
    open_file(disk());
    view_at("200");
    EXPECT_EQ(last_shown().row_text(23), row_of("@000200h belongs to no field"));
    EXPECT_NE(attr_at(place_col({'h', 0, 0}), place_row(0)), attr_field_colour);
    reset_harness();
    open_file(counting_bytes(0x300));
    view_at("10");
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@000010h no template applies (Alt-T applies one)"));
}

TEST_F(FieldView, AltNAndAltMGoFromFieldToFieldAcrossWindowsWithTheSaveQuestion) {
    open_file(disk());
    view_at("10");
    ASSERT_EQ(cursor(), 0x10u);
    run_keys({K_ALT_N}); // from the boot code to the first partition's status, in the next window
    EXPECT_EQ(cursor(), 0x1BEu);
    EXPECT_EQ(ed.window.offset, 0x100u);
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0001BEh mbr.partitions[0].status u1 = 128 (80h)"));
    run_keys({K_ALT_N, K_ALT_N});
    EXPECT_EQ(cursor(), 0x1C0u); // chs_start's second byte
    run_keys({K_ALT_M});
    EXPECT_EQ(cursor(), 0x1BFu);
    run_keys({'0', '0'});         // a change in this window: Alt-M into the other asks first
    run_keys({K_ALT_M, K_ALT_M}); // 1BFh, 1BEh
    EXPECT_EQ(cursor(), 0x1BEu);
    run_keys({K_ALT_M, K_ESC}); // the boot code's first byte, the change declined
    EXPECT_EQ(times_asked(save_question), 1);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(ed.window.offset, 0u);
    EXPECT_EQ(read_file(path), original); // declined: nothing written
    run_keys({K_ALT_M});                  // nothing before the first field: the cursor stays
    EXPECT_EQ(cursor(), 0u);
    run_keys({K_ALT_O}); // each was a jump: the way back goes to where the last one left
    EXPECT_EQ(cursor(), 0x1BEu);
    EXPECT_EQ(ed.window.offset, 0x100u);
}

TEST_F(FieldView, AltTAppliesATemplateAtTheCursorsByteOrDropsThem) {
    open_file(disk(0x400)); // the MBR's sector at 400h, none at 0
    view_at("5C6");
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0005C6h no template applies (Alt-T applies one)"));
    run_keys({K_F1, '@', '4', '0', '0', K_ENTER, K_ALT_T, 'm', 'b', 'r', K_ENTER});
    EXPECT_TRUE(was_asked("Template (mbr gpt fat elf png zip mz, none): "));
    // A value longer than the row is cut.
    EXPECT_EQ(last_shown().row_text(23),
              "@000400h mbr.bootstrap bytes = 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0...");
    run_keys({K_F1, '@', '5', 'C', '6', K_ENTER});
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0005C6h mbr.partitions[0].lba_start u4le = 2048 (800h)"));
    run_keys({K_ALT_T, 'f', 'a', 't', '3', '2', K_ENTER});
    EXPECT_EQ(last_shown().cells_text(22, 0, 17), "No template fat32");
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0005C6h mbr.partitions[0].lba_start u4le = 2048 (800h)"));
    run_keys({K_ALT_T, 'n', 'o', 'n', 'e', K_ENTER});
    EXPECT_EQ(last_shown().row_text(23),
              row_of("@0005C6h no template applies (Alt-T applies one)"));
}

TEST_F(FieldView, TheUsersTemplatesComeFromTheirConfigFolder) {
    TempDir config;
    ASSERT_EQ(system(("mkdir -p '" + config.path + "/quillmor/templates'").c_str()), 0);
    config.file("quillmor/templates/pair.ksy", "meta:\n  id: pair\n  endian: be\nseq:\n  - id: "
                                               "left\n    type: u2\n  - id: right\n    type: u2\n");
    config.file("quillmor/templates/bad.ksy", "meta:\n  id: bad\nseq:\n  - id: x\n    type: u3\n");
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    load_templates({});
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(fields.refused.size(), 1u);
    EXPECT_EQ(fields.refused[0], config.path + "/quillmor/templates/bad.ksy:5:11: unknown type u3");
    tell_refused_templates();
    open_file(counting_bytes(0x300));
    view_at("2");
    run_keys({K_ALT_T, 'p', 'a', 'i', 'r', K_ENTER});
    EXPECT_TRUE(was_asked("Template (mbr gpt fat elf png zip mz pair, none): "));
    EXPECT_EQ(last_shown().row_text(23), row_of("@000002h pair.left u2be = 515 (203h)"));
}

// The built-ins are loaded only when first needed, after the user's: a user's template of a
// built-in's id still takes its place, in the automatic choice and in Alt-T's list.
TEST_F(FieldView, AUsersTemplateTakesTheBuiltInsPlaceOfTheSameId) {
    TempDir config;
    ASSERT_EQ(system(("mkdir -p '" + config.path + "/quillmor/templates'").c_str()), 0);
    config.file("quillmor/templates/mbr.ksy",
                "meta:\n  id: mbr\nseq:\n  - id: mine\n    type: u1\n");
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    load_templates({});
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(fields.refused.empty());
    open_file(disk());
    view_at("0");
    EXPECT_EQ(last_shown().row_text(23).rfind("@000000h mbr.mine u1 = ", 0), 0u)
        << last_shown().row_text(23);
    run_keys({K_ALT_T, K_ESC});
    EXPECT_TRUE(was_asked("Template (mbr gpt fat elf png zip mz, none): "));
}
