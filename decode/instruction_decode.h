// One x86 instruction read from bytes, in the processor mode the bytes are taken in, as
// Capstone decodes it (Intel syntax). Knows nothing of the file, the screen or the cursor:
// it is handed the bytes that exist and the offset the first of them lies at.
#pragma once

#include <cstddef>
#include <cstdint>

// The modes the instruction view and the listing step through, in the order Alt-D takes.
enum CodeMode : uint8_t { code_x86_16, code_x86_32, code_x86_64, code_mode_count };

// Why Capstone, opened when first asked, cannot decode: "cannot load libcapstone.so.4: REASON";
// nullptr when it can. Without it every byte decodes as "db XXh".
const char* decoder_missing();

// "x86-16", "x86-32", "x86-64".
const char* code_mode_name(uint8_t mode);

// The mode after mode, back to x86-16 after x86-64.
uint8_t next_code_mode(uint8_t mode);

// The mode a file's code starts in, from its first bytes (n of them, fewer for a short
// file): an ELF file's class (x86-32 for a 32-bit one, x86-64 for a 64-bit one), x86-16
// for everything else, a COM or an MZ program among them.
uint8_t starting_code_mode(const uint8_t* head, size_t n);

// The longest instruction x86 allows, in bytes: what a caller hands over at most.
constexpr size_t max_instruction_len = 15;

// One decoded instruction.
struct Instruction {
    uint8_t length;                     // its bytes, 1 to max_instruction_len
    uint8_t bytes[max_instruction_len]; // the first length of them are its own
    char text[192];                     // "mov dx, 0x109", or "db CDh" for a byte that starts none
};

// Decodes the instruction that begins at bytes[0] (n bytes exist from there, at least 1), which
// lies at offset: its length, bytes and text, a relative jump's target given as the offset it
// leads to. A byte that starts no instruction (or one cut short by the end of the bytes) comes
// back as itself, one byte long, with the text "db XXh".
Instruction decode_instruction(const uint8_t* bytes, size_t n, uint64_t offset, uint8_t mode);

// The line the listing writes for an instruction at offset: "000100h  BA 09 01  mov dx, 0x109",
// the offset in the editor's hex form, the bytes as two-digit hex between blanks, the text.
// Returns its length, without a line feed; out holds instruction_line_cap bytes.
constexpr size_t instruction_line_cap = 24 + 3 * max_instruction_len + sizeof Instruction::text;
size_t instruction_line(const Instruction& in, uint64_t offset, char* out);
