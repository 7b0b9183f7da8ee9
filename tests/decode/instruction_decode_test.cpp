// The instruction decoding against objdump, instruction by instruction, on a COM program
// written here and on a slice of /bin/true's code: the same offsets, the same bytes, the
// same mnemonics. Then the starting mode of a file, the bytes that start no instruction,
// and the listing's lines.

#include "code_listing.h"
#include "instruction_decode.h"
#include "objdump_listing.h"
#include "test_files.h"
#include "test_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using Row = CodeRow;

// The decoding's rows for the same bytes, one instruction after the other from offset 0.
std::vector<Row> decoded_rows(const std::vector<uint8_t>& bytes, uint8_t mode) {
    std::vector<Row> rows;
    char line[instruction_line_cap];
    for (size_t at = 0; at < bytes.size();) {
        Instruction in = decode_instruction(bytes.data() + at, bytes.size() - at, at, mode);
        instruction_line(in, at, line);
        rows.push_back(listing_row(line));
        at += in.length;
    }
    return rows;
}

const char* const machines[code_mode_count] = {"i8086", "i386", "i386:x86-64"};

void expect_same_rows(const std::vector<Row>& ours, const std::vector<Row>& theirs,
                      const std::string& what) {
    EXPECT_EQ(first_disagreement(ours, theirs), "") << what;
}

TEST(InstructionDecode, AgreesWithObjdumpOnAComProgram) {
    TempDir dir;
    std::string path = dir.file("hello.com", sample_com_program);
    // Not as x86-64: its text's "He" is a REX prefix before a segment prefix there, which
    // objdump lists as an instruction of its own and Capstone as part of the next.
    for (uint8_t mode : {code_x86_16, code_x86_32})
        expect_same_rows(decoded_rows(sample_com_program, mode), objdump_rows(path, machines[mode]),
                         std::string("the COM as ") + code_mode_name(mode));
}

TEST(InstructionDecode, AgreesWithObjdumpOnTheCodeOfBinTrue) {
    uint64_t offset = 0, size = 0;
    ASSERT_TRUE(code_of_bin_true(&offset, &size)) << "objdump found no .text in /bin/true";
    std::vector<uint8_t> all = read_file("/bin/true");
    ASSERT_GE(all.size(), offset + size);
    std::vector<uint8_t> slice(all.begin() + static_cast<long>(offset),
                               all.begin() +
                                   static_cast<long>(offset + std::min<uint64_t>(size, 4096)));
    TempDir dir;
    std::string path = dir.file("true-code.bin", slice);
    // Not as x86-16: there the two part at the first endbr64 (f3 0f 1e fa), which objdump
    // reads as one instruction and Capstone's x86-16 as a lone rep prefix.
    for (uint8_t mode : {code_x86_64, code_x86_32})
        expect_same_rows(decoded_rows(slice, mode), objdump_rows(path, machines[mode]),
                         std::string("/bin/true's code as ") + code_mode_name(mode));
}

TEST(InstructionDecode, StartingModeFromTheFilesFirstBytes) {
    struct Case {
        std::vector<uint8_t> head;
        uint8_t mode;
    } cases[] = {
        {{0x7F, 'E', 'L', 'F', 2, 1, 1, 0}, code_x86_64},
        {{0x7F, 'E', 'L', 'F', 1, 1, 1, 0}, code_x86_32},
        {{0x7F, 'E', 'L', 'F', 3, 1, 1, 0}, code_x86_16}, // no class this knows
        {{0x7F, 'E', 'L', 'F'}, code_x86_16},             // ends before its class
        {{'M', 'Z', 0x90, 0x00}, code_x86_16},
        {{0xBA, 0x09, 0x01, 0xB4}, code_x86_16}, // a COM program
        {{}, code_x86_16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(starting_code_mode(c.head.data(), c.head.size()), c.mode)
            << "a file of " << c.head.size() << " bytes";
    uint8_t mode = code_x86_16;
    std::string steps;
    for (int i = 0; i < 4; ++i, mode = next_code_mode(mode))
        steps += std::string(code_mode_name(mode)) + " ";
    EXPECT_EQ(steps, "x86-16 x86-32 x86-64 x86-16 ");
}

TEST(InstructionDecode, ABytesThatStartsNoInstructionIsADataByte) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t mode;
        const char* line; // at offset 100h
    } cases[] = {
        {{0xBA, 0x09, 0x01, 0xB4, 0x09}, code_x86_16, "000100h  BA 09 01  mov dx, 0x109"},
        {{0xBA, 0x09}, code_x86_16, "000100h  BA  db BAh"}, // cut short by the end
        {{0x06}, code_x86_64, "000100h  06  db 06h"},       // push es is gone in x86-64
        {{0x06}, code_x86_32, "000100h  06  push es"},
        {{0xEB, 0xFE}, code_x86_32, "000100h  EB FE  jmp 0x100"}, // a jump to itself
    };
    char line[instruction_line_cap];
    for (const Case& c : cases) {
        Instruction in = decode_instruction(c.bytes.data(), c.bytes.size(), 0x100, c.mode);
        instruction_line(in, 0x100, line);
        EXPECT_STREQ(line, c.line);
    }
}

// What list_code writes on standard output, caught in a file.
std::string listing_of(const std::string& path, uint64_t start, uint64_t length, bool has_length,
                       uint8_t mode, ListingEnd* end) {
    int fd = open(path.c_str(), O_RDONLY);
    std::string out_path = path + ".listing";
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    fflush(stdout);
    int saved = dup(1);
    dup2(out, 1);
    *end = list_code(fd, start, length, has_length, mode);
    dup2(saved, 1);
    close(saved);
    close(out);
    close(fd);
    return read_text(out_path);
}

TEST(CodeListing, ListsARangeAcrossItsLargeReadsAsTheDecodingDoes) {
    TempDir dir;
    std::vector<uint8_t> bytes = pattern_bytes(200 << 10, 38);
    std::string path = dir.file("code.bin", bytes);
    struct Case {
        uint64_t start, length;
        bool has_length;
    } cases[] = {{0, 0, false}, {0x11, 0x20003, true}, {0x30000, 0x1000000, true}, {7, 0, true}};
    for (const Case& c : cases) {
        ListingEnd end{};
        std::string listing = listing_of(path, c.start, c.length, c.has_length, code_x86_64, &end);
        EXPECT_EQ(end.read_errno, 0);
        EXPECT_EQ(end.write_errno, 0);
        uint64_t stop =
            c.has_length ? std::min<uint64_t>(c.start + c.length, bytes.size()) : bytes.size();
        std::string expected;
        char line[instruction_line_cap];
        for (uint64_t at = c.start; at < stop;) {
            Instruction in = decode_instruction(bytes.data() + at, stop - at, at, code_x86_64);
            expected += std::string(line, instruction_line(in, at, line)) + "\n";
            at += in.length;
        }
        EXPECT_EQ(listing, expected) << "from " << std::hex << c.start;
    }
}

} // namespace
