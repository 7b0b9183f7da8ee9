// Capstone does the decoding; this file opens it when first needed, keeps one handle for
// each mode and shapes its answer into the view's and the listing's text.

#include "instruction_decode.h"

#include "shared_library.h"

#include <capstone/capstone.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The few functions of Capstone used here, looked up once in the library opened by its soname.
struct Capstone {
    decltype(&cs_open) open = nullptr;
    decltype(&cs_option) option = nullptr;
    decltype(&cs_disasm) disasm = nullptr;
    decltype(&cs_free) free = nullptr;
    std::string why; // empty when every function was found
};

const Capstone& capstone() {
    static const Capstone lib = [] {
        Capstone c;
        void* library = open_library(QUILLMOR_CAPSTONE_SONAME, &c.why);
        find_function(library, QUILLMOR_CAPSTONE_SONAME, "cs_open", &c.open, &c.why);
        find_function(library, QUILLMOR_CAPSTONE_SONAME, "cs_option", &c.option, &c.why);
        find_function(library, QUILLMOR_CAPSTONE_SONAME, "cs_disasm", &c.disasm, &c.why);
        find_function(library, QUILLMOR_CAPSTONE_SONAME, "cs_free", &c.free, &c.why);
        return c;
    }();
    return lib;
}

// The handle of a mode, opened on first use and kept for the program's life; nullptr when
// Capstone cannot open it (then every byte reads as "db XXh").
csh mode_handle(uint8_t mode) {
    static csh handles[code_mode_count];
    static bool tried[code_mode_count];
    if (!tried[mode]) {
        tried[mode] = true;
        const Capstone& cs = capstone();
        static const cs_mode modes[code_mode_count] = {CS_MODE_16, CS_MODE_32, CS_MODE_64};
        if (!cs.why.empty() || cs.open(CS_ARCH_X86, modes[mode], &handles[mode]) != CS_ERR_OK)
            handles[mode] = 0;
        else
            cs.option(handles[mode], CS_OPT_SYNTAX, CS_OPT_SYNTAX_INTEL);
    }
    return handles[mode];
}

Instruction data_byte(uint8_t byte) {
    Instruction in{};
    in.length = 1;
    in.bytes[0] = byte;
    snprintf(in.text, sizeof in.text, "db %02Xh", byte);
    return in;
}

} // namespace

const char* decoder_missing() {
    const Capstone& cs = capstone();
    return cs.why.empty() ? nullptr : cs.why.c_str();
}

const char* code_mode_name(uint8_t mode) {
    static const char* const names[code_mode_count] = {"x86-16", "x86-32", "x86-64"};
    return mode < code_mode_count ? names[mode] : names[code_x86_16];
}

uint8_t next_code_mode(uint8_t mode) {
    return static_cast<uint8_t>((mode + 1) % code_mode_count);
}

uint8_t starting_code_mode(const uint8_t* head, size_t n) {
    static const uint8_t elf_magic[4] = {0x7F, 'E', 'L', 'F'};
    if (n > 4 && memcmp(head, elf_magic, sizeof elf_magic) == 0) {
        if (head[4] == 1) return code_x86_32; // ELFCLASS32
        if (head[4] == 2) return code_x86_64; // ELFCLASS64
    }
    return code_x86_16;
}

Instruction decode_instruction(const uint8_t* bytes, size_t n, uint64_t offset, uint8_t mode) {
    if (mode >= code_mode_count) mode = code_x86_16;
    if (n > max_instruction_len) n = max_instruction_len;
    csh handle = mode_handle(mode);
    if (handle == 0) return data_byte(bytes[0]);
    cs_insn* insn = nullptr;
    size_t count = capstone().disasm(handle, bytes, n, offset, 1, &insn);
    if (count == 0) return data_byte(bytes[0]);
    Instruction in{};
    in.length = static_cast<uint8_t>(insn->size);
    memcpy(in.bytes, insn->bytes, insn->size);
    if (insn->op_str[0] != '\0')
        snprintf(in.text, sizeof in.text, "%s %s", insn->mnemonic, insn->op_str);
    else
        snprintf(in.text, sizeof in.text, "%s", insn->mnemonic);
    capstone().free(insn, count);
    return in;
}

size_t instruction_line(const Instruction& in, uint64_t offset, char* out) {
    int len =
        snprintf(out, instruction_line_cap, "%06llXh ", static_cast<unsigned long long>(offset));
    for (uint8_t i = 0; i < in.length; ++i)
        len += snprintf(out + len, instruction_line_cap - len, " %02X", in.bytes[i]);
    len += snprintf(out + len, instruction_line_cap - len, "  %s", in.text);
    return static_cast<size_t>(len);
}
