#include "objdump_listing.h"

#include "test_process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string operation_word(const std::string& text) {
    static const char* const prefixes[] = {
        "rep", "repz", "repe", "repnz", "repne", "lock",   "bnd",    "notrack", "cs",
        "ds",  "es",   "ss",   "fs",    "gs",    "data16", "data32", "addr16",  "addr32"};
    std::istringstream words(lower(text));
    std::string word;
    while (words >> word) {
        bool prefix = false;
        for (const char* p : prefixes) prefix = prefix || word == p;
        if (!prefix) return word;
    }
    return word;
}

CodeRow listing_row(const std::string& line) {
    CodeRow row;
    size_t h = line.find("h  ");
    row.offset = std::stoull(line.substr(0, h), nullptr, 16);
    size_t text = line.find("  ", h + 3);
    row.bytes = lower(line.substr(h + 3, text - h - 3));
    std::string words = line.substr(text + 2);
    row.mnemonic = words.rfind("db ", 0) == 0 ? "(bad)" : operation_word(words);
    return row;
}

std::vector<CodeRow> objdump_rows(const std::string& path, const std::string& machine) {
    std::string text = command_output("objdump -D -b binary -M intel --insn-width=16 -m " +
                                      machine + " " + shell_quote(path));
    std::vector<CodeRow> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        size_t tab = line.find('\t', colon + 2);
        CodeRow row;
        row.offset = std::stoull(line.substr(0, colon), nullptr, 16);
        std::string bytes =
            line.substr(colon + 2, tab == std::string::npos ? tab : tab - colon - 2);
        while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
        row.bytes = bytes;
        row.mnemonic = tab == std::string::npos ? "" : operation_word(line.substr(tab + 1));
        if (row.mnemonic == ".byte") row.mnemonic = "(bad)"; // cut short by the end of the bytes
        rows.push_back(row);
    }
    return rows;
}

// The string operations carry their width in the word for Capstone (movsb) and in the
// operands for objdump (movs BYTE PTR); 66 90 is Capstone's nop and objdump's xchg ax,ax.
bool same_operation(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    static const char* const strings[] = {"movs", "cmps", "scas", "lods", "stos", "ins", "outs"};
    for (const char* s : strings)
        if (theirs == s && ours.size() == theirs.size() + 1 && ours.rfind(theirs, 0) == 0 &&
            std::string("bwdq").find(ours.back()) != std::string::npos)
            return true;
    return ours == "nop" && theirs == "xchg";
}

std::string first_disagreement(const std::vector<CodeRow>& ours,
                               const std::vector<CodeRow>& theirs) {
    if (theirs.empty()) return "objdump listed nothing";
    auto at = [](const CodeRow& r) {
        char text[32];
        snprintf(text, sizeof text, "at %llxh", static_cast<unsigned long long>(r.offset));
        return std::string(text);
    };
    size_t n = std::min(ours.size(), theirs.size());
    for (size_t i = 0; i < n; ++i) {
        const CodeRow &o = ours[i], &t = theirs[i];
        if (o.offset != t.offset)
            return "instruction " + std::to_string(i) + " " + at(o) + ", objdump's " + at(t);
        if (o.bytes != t.bytes) return at(o) + ": bytes " + o.bytes + ", objdump's " + t.bytes;
        if (!same_operation(o.mnemonic, t.mnemonic))
            return at(o) + " (" + o.bytes + "): " + o.mnemonic + ", objdump's " + t.mnemonic;
    }
    if (ours.size() != theirs.size())
        return std::to_string(ours.size()) + " instructions, objdump's " +
               std::to_string(theirs.size());
    return "";
}

bool code_of_bin_true(uint64_t* offset, uint64_t* size) {
    std::istringstream lines(command_output("objdump -h /bin/true"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string index, name, sz, vma, lma, off;
        if (words >> index >> name >> sz >> vma >> lma >> off && name == ".text") {
            *size = std::stoull(sz, nullptr, 16);
            *offset = std::stoull(off, nullptr, 16);
            return true;
        }
    }
    return false;
}

// A small DOS program, assembled by hand: prints a text with int 21h and ends, with a loop,
// a call, string moves and memory operands on the way.
const std::vector<uint8_t> sample_com_program = {
    0xBA, 0x1E, 0x01,             // mov dx, 0x11e
    0xB4, 0x09,                   // mov ah, 9
    0xCD, 0x21,                   // int 0x21
    0xB9, 0x03, 0x00,             // mov cx, 3
    0xE8, 0x0A, 0x00,             // call +10
    0xE2, 0xFB,                   // loop -5
    0xF3, 0xA4,                   // rep movsb
    0x8B, 0x40, 0x04,             // mov ax, [bx+si+4]
    0x26, 0x89, 0x07,             // mov es:[bx], ax
    0xB8, 0x00, 0x4C,             // mov ax, 0x4c00
    0xCD, 0x21,                   // int 0x21
    0x50,                         // push ax
    0x31, 0xC0,                   // xor ax, ax
    0x58,                         // pop ax
    0xC3,                         // ret
    0x48, 0x65, 0x6C, 0x6C, 0x6F, // "Hello$", which decodes too
    0x24,
};
