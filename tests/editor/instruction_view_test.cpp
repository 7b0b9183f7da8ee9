// The instruction view on the editor's screen: after the number views F4 shows the
// instruction that begins at the cursor's byte on row 23, as objdump lists it for a COM
// program; Alt-D steps its mode, an ELF file starts in its own class's, and the row follows
// the cursor and the bytes typed over.

#include "editor_harness.h"
#include "editor_state.h"
#include "objdump_listing.h"
#include "value_text.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t K_ALT_D = extended_key(scan_alt_d);

class InstructionView : public EditorTest {
  protected:
    static void show_view() {
        for (int i = inspector_off; i < inspector_code; ++i) run_keys({K_F4});
    }
    static std::string row23() {
        std::string row = last_shown().row_text(23);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        return row;
    }
};

// The view's row "@000100h BA 09 01  mov dx, 0x109  x86-16" as a listing's row, and its mode.
CodeRow view_row(const std::string& row, std::string* mode) {
    CodeRow r;
    r.offset = std::stoull(row.substr(1), nullptr, 16);
    size_t bytes_end = row.find("  ", 9);
    std::string bytes = row.substr(9, bytes_end - 9);
    for (char& c : bytes) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    r.bytes = bytes;
    size_t mode_at = row.rfind("  ");
    *mode = row.substr(mode_at + 2);
    std::string text = row.substr(bytes_end + 2, mode_at - bytes_end - 2);
    r.mnemonic = text.rfind("db ", 0) == 0 ? "(bad)" : operation_word(text);
    return r;
}

TEST_F(InstructionView, ShowsWhatObjdumpListsForAComProgramInstructionByInstruction) {
    make_file(sample_com_program, "hello.com");
    open_in_editor(path);
    show_view();
    for (const CodeRow& theirs : objdump_rows(path, "i8086")) {
        go_to_byte(theirs.offset);
        std::string mode;
        CodeRow ours = view_row(row23(), &mode);
        EXPECT_EQ(ours.offset, theirs.offset);
        EXPECT_EQ(ours.bytes, theirs.bytes) << "at " << std::hex << theirs.offset;
        EXPECT_TRUE(same_operation(ours.mnemonic, theirs.mnemonic))
            << ours.mnemonic << " against objdump's " << theirs.mnemonic;
        EXPECT_EQ(mode, "x86-16");
    }
    go_to_byte(0);
    EXPECT_EQ(row23(), "@000000h BA 1E 01  mov dx, 0x11e  x86-16");
}

TEST_F(InstructionView, AltDStepsTheModeAndTheRowFollowsMovesAndTypedBytes) {
    open_file({0xB8, 0x00, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0x90});
    show_view();
    EXPECT_EQ(row23(), "@000000h B8 00 4C  mov ax, 0x4c00  x86-16");
    run_keys({K_ALT_D});
    EXPECT_EQ(row23(), "@000000h B8 00 4C CD 21  mov eax, 0x21cd4c00  x86-32");
    run_keys({K_ALT_D});
    EXPECT_EQ(row23(), "@000000h B8 00 4C CD 21  mov eax, 0x21cd4c00  x86-64");
    run_keys({K_ALT_D});
    EXPECT_EQ(row23(), "@000000h B8 00 4C  mov ax, 0x4c00  x86-16");
    run_keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT}); // byte 3
    EXPECT_EQ(row23(), "@000003h CD 21  int 0x21  x86-16");
    run_keys({'0', '6'}); // typed over: push es, and the cursor on byte 4
    run_keys({K_LEFT, K_LEFT});
    EXPECT_EQ(row23(), "@000003h 06  push es  x86-16");
    run_keys({K_ALT_D, K_ALT_D}); // push es is no instruction in x86-64
    EXPECT_EQ(row23(), "@000003h 06  db 06h  x86-64");
}

TEST_F(InstructionView, AltDWithAnotherViewOnShowSaysTheMode) {
    open_file({0x90});
    run_keys({K_ALT_D});
    EXPECT_EQ(last_shown().row_text(22).substr(0, 34), "Instructions in x86-32 (F4 shows t");
}

TEST_F(InstructionView, AnElfFileStartsInTheModeOfItsClass) {
    std::vector<uint8_t> elf64 = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
    elf64.resize(0x40, 0);
    elf64.insert(elf64.end(), {0x48, 0x89, 0xE5}); // mov rbp, rsp
    open_file(elf64);
    show_view();
    go_to_byte(0x40);
    EXPECT_EQ(row23(), "@000040h 48 89 E5  mov rbp, rsp  x86-64");
}

} // namespace
