// objdump's listing of raw bytes as x86 code, the tests' independent reference for the
// instruction decoding: each instruction's offset, bytes and operation word, and the rules
// by which its words and Capstone's name the same operation. Knows nothing of the programs
// under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One instruction as a listing shows it.
struct CodeRow {
    uint64_t offset;
    std::string bytes;    // lower-case hex, one blank between bytes
    std::string mnemonic; // the operation's word, its prefixes left out; "(bad)" for none
};

// objdump's rows for a file of raw bytes, in machine (i8086, i386, i386:x86-64).
std::vector<CodeRow> objdump_rows(const std::string& path, const std::string& machine);

// A line of quillmor's listing, "000100h  BA 09 01  mov dx, 0x109", as a row; a data byte
// ("db XXh") as objdump's "(bad)".
CodeRow listing_row(const std::string& line);

// The operation's word of an instruction's text, its prefixes (rep, lock, a segment, an
// operand or address size) left out: one tool writes them before it, the other among the
// operands.
std::string operation_word(const std::string& text);

// Whether Capstone's word ours and objdump's theirs name the same operation.
bool same_operation(const std::string& ours, const std::string& theirs);

// The first row where our listing and objdump's part (offsets and bytes exactly, the
// operations by same_operation), as a sentence; empty when they agree row by row and end
// together.
std::string first_disagreement(const std::vector<CodeRow>& ours,
                               const std::vector<CodeRow>& theirs);

// The file offset and length of /bin/true's code (its .text section), from objdump -h.
bool code_of_bin_true(uint64_t* offset, uint64_t* size);

// A small DOS program, assembled by hand: prints a text with int 21h and ends, with a loop,
// a call, string moves and memory operands on the way, and its text behind.
extern const std::vector<uint8_t> sample_com_program;
