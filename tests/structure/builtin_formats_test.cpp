// The built-in templates against the tools that make and read their formats: what the
// template reads must be what readelf, sfdisk, mkfs.fat, fatlabel and Python's zlib and
// zipfile say is there. Also the automatic choice on the same files.
#include "structure_fixture.h"
#include "template_choice.h"
#include "template_library.h"
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// "Key:   value" lines of readelf -h.
std::map<std::string, std::string> readelf_header(const std::string& path) {
    // Each line is split at its first colon, so a value may hold colons of its own: "  Class:
    // ELF64" gives out["Class"] = "ELF64". The callers look keys up with operator[], so a key that
    // readelf did not print reads as an empty string, and std::stoull throws on it.
    std::map<std::string, std::string> out;
    std::istringstream in(command_output("readelf -h " + shell_quote(path)));
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const size_t key = line.find_first_not_of(' ');
        const size_t value = line.find_first_not_of(' ', colon + 1);
        // A heading such as "ELF Header:" has nothing after its colon and is kept with an empty
        // value.
        out[line.substr(key, colon - key)] = value == std::string::npos ? "" : line.substr(value);
    }
    return out;
}

// One segment as readelf prints it: type is its word for the type, such as LOAD, and flags holds
// the letters turned into the ELF bits, R 4, W 2, E 1.
struct ProgramHeader {
    std::string type;
    uint64_t offset, vaddr, filesz, memsz, flags;
};

// The rows of readelf -l -W's table.
std::vector<ProgramHeader> readelf_segments(const std::string& path) {
    std::vector<ProgramHeader> out;
    std::istringstream in(command_output("readelf -l -W " + shell_quote(path)));
    // Text before the heading row is passed over; the row whose first word is "Type" turns the
    // table on, and the first blank line after it ends the reading.
    bool table = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (!w.empty() && w[0] == "Type") {
            table = true;
            continue;
        }
        if (!table) continue;
        // A bracketed line inside the table, like the interpreter's path under INTERP, is a note
        // on the row above and not a segment. The test for an empty w comes first because w[0]
        // does not exist then.
        if (w.empty() || w[0][0] == '[') {
            if (w.empty()) break;
            continue;
        }
        if (w.size() < 8) break;
        // The columns are type, offset, virtual address, physical address, file size, memory size,
        // flags and alignment. w[3], the physical address, is left out.
        ProgramHeader p{w[0],
                        std::stoull(w[1], nullptr, 16),
                        std::stoull(w[2], nullptr, 16),
                        std::stoull(w[4], nullptr, 16),
                        std::stoull(w[5], nullptr, 16),
                        0};
        // The flags may be split by a blank, so every word between the sizes and the last one, the
        // alignment, is read. "R E 0x1000" makes three words, and the first two give 4 | 1 = 5.
        for (size_t i = 6; i + 1 < w.size(); ++i)
            for (char c : w[i]) p.flags |= c == 'R' ? 4 : c == 'W' ? 2 : c == 'E' ? 1 : 0;
        out.push_back(p);
    }
    return out;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char can hold.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The ELF template on a file must give readelf's header and program headers.
void expect_elf_as_readelf(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    // ASSERT leaves this helper but not the test that called it, so anything a caller adds after
    // the call still runs.
    ASSERT_FALSE(bytes.empty()) << path;
    const FieldList f = fields_of(builtin("elf"), bytes);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    auto h = readelf_header(path);
    // The name is the last word of the template's value, in the form "8 (8h) deflated". Without a
    // blank, rfind gives npos, npos + 1 wraps to 0, and the whole value is compared.
    EXPECT_EQ(f.value("elf.class").substr(f.value("elf.class").rfind(' ') + 1), lower(h["Class"]));
    // readelf writes a phrase such as "2's complement, little endian", so one word is looked for
    // in it. A template value without "big" counts as little.
    EXPECT_NE(
        h["Data"].find(f.value("elf.data").find("big") != std::string::npos ? "big" : "little"),
        std::string::npos);
    // The entry point is printed in hex and needs base 16. The numbers below are decimal, and
    // std::stoull stops at the first character that is no digit, so "64 (bytes into file)" reads
    // as 64.
    EXPECT_EQ(number_of(f.value("elf.entry")), std::stoull(h["Entry point address"], nullptr, 16));
    EXPECT_EQ(number_of(f.value("elf.phoff")), std::stoull(h["Start of program headers"]));
    EXPECT_EQ(number_of(f.value("elf.shoff")), std::stoull(h["Start of section headers"]));
    EXPECT_EQ(number_of(f.value("elf.phnum")), std::stoull(h["Number of program headers"]));
    EXPECT_EQ(number_of(f.value("elf.shnum")), std::stoull(h["Number of section headers"]));
    // readelf puts an explanation after the type, as in "EXEC (Executable file)"; what stands
    // before the first blank is compared, here "exec".
    EXPECT_EQ(lower(h["Type"].substr(0, h["Type"].find(' '))),
              f.value("elf.type").substr(f.value("elf.type").rfind(' ') + 1));
    const auto segments = readelf_segments(path);
    // The loop below runs over the rows that were parsed, so a table cut short would pass with
    // segments left out. Matching the header's count first rules that out.
    ASSERT_EQ(segments.size(), std::stoull(h["Number of program headers"]));
    for (size_t i = 0; i < segments.size(); ++i) {
        const std::string p = "elf.program_headers[" + std::to_string(i) + "].";
        const ProgramHeader& r = segments[i];
        SCOPED_TRACE(p + r.type);
        const std::string type = f.value(p + "type");
        // Names agree once in lower case, LOAD with load, except for type NULL, which the template
        // calls null_segment.
        EXPECT_EQ(type.substr(type.rfind(' ') + 1),
                  r.type == "NULL" ? "null_segment" : lower(r.type));
        EXPECT_EQ(number_of(f.value(p + "offset")), r.offset);
        EXPECT_EQ(number_of(f.value(p + "vaddr")), r.vaddr);
        EXPECT_EQ(number_of(f.value(p + "filesz")), r.filesz);
        EXPECT_EQ(number_of(f.value(p + "memsz")), r.memsz);
        EXPECT_EQ(number_of(f.value(p + "flags")), r.flags);
    }
}

// Writes the low width bytes of v at at, the highest first: put_be(b, 24, 0x400120, 4) stores 00
// 40 01 20. The caller must see that at + width stays within b, as nothing is grown here.
void put_be(std::vector<uint8_t>& b, size_t at, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

} // namespace

TEST(BuiltinElf, TheSystemsTrueReadsAsReadelfReadsIt) {
    // The binary differs from system to system, so nothing about it is written down here;
    // readelf's answer on the same file is the reference.
    expect_elf_as_readelf("/bin/true");
}

TEST(BuiltinElf, AThirtyTwoBitExecutableReadsAsReadelfReadsIt) {
    TempDir dir;
    dir.file("s.s", ".globl _start\n_start: ret\n");
    const RunResult r = run_command("cd " + shell_quote(dir.path) +
                                    " && as --32 -o s.o s.s && ld -m elf_i386 -o s32 s.o");
    // The commands are joined with &&, so a failure of as or ld ends up here, and the test is
    // skipped rather than failed on machines that cannot build the file.
    if (r.status != 0) GTEST_SKIP() << "no 32-bit x86 assembler here: " << r.err;
    expect_elf_as_readelf(dir / "s32");
}

// A big-endian ELF32 (MIPS) written byte by byte: readelf is the reference still.
TEST(BuiltinElf, ABigEndianHeaderReadsAsReadelfReadsIt) {
    // The buffer starts as zeros, so a header field not set below reads as 0, among them the
    // number of section headers. It is also long enough for the first segment's 0x180 bytes in the
    // file.
    std::vector<uint8_t> b(0x200);
    // After the magic come class 1 (32 bits), data 2 (big-endian) and version 1.
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0};
    std::copy(std::begin(ident), std::end(ident), b.begin());
    put_be(b, 16, 2, 2);        // EXEC
    put_be(b, 18, 8, 2);        // MIPS
    put_be(b, 20, 1, 4);        // version
    put_be(b, 24, 0x400120, 4); // entry
    put_be(b, 28, 52, 4);       // phoff
    put_be(b, 32, 0, 4);        // shoff
    put_be(b, 40, 52, 2);       // ehsize
    put_be(b, 42, 32, 2);       // phentsize
    put_be(b, 44, 2, 2);        // phnum
    put_be(b, 46, 40, 2);       // shentsize
    // In the order of an ELF32 program header: type, offset, vaddr, paddr, filesz, memsz, flags,
    // align. The first is a LOAD with flags 5 (R and E), the second a NOTE with flags 4 (R).
    const uint64_t ph[2][8] = {{1, 0, 0x400000, 0x400000, 0x180, 0x1000, 5, 0x10000},
                               {4, 0x100, 0x400100, 0x400100, 0x20, 0x20, 4, 4}};
    // The 52 and 32 must stay the same as phoff and phentsize above. The second header's filesz, i
    // = 1 and j = 4, goes to 52 + 32 + 16 = 100.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 8; ++j) put_be(b, 52 + 32 * i + 4 * j, ph[i][j], 4);
    TempDir dir;
    expect_elf_as_readelf(dir.file("mips.elf", b));
}

namespace {

// start and size count sectors. type is kept as text since it is a hex byte on a dos label and a
// GUID on a gpt one; uuid and name are empty where the line has none.
struct SfdiskPartition {
    uint64_t start, size;
    std::string type, uuid, name;
};

struct SfdiskDump {
    std::map<std::string, std::string> header; // "label-id" and the like
    std::vector<SfdiskPartition> partitions;
};

// The value of key= in a partition's line of sfdisk --dump ("start=  2048, size=..."),
// without its blanks or quotes; empty when the line has none.
std::string dump_value(const std::string& line, const std::string& key) {
    // The blank before the key keeps it from matching the tail of a longer one. The 2 added below
    // stands for that blank and the equals sign, so the search for the value starts just after
    // them.
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    at = line.find_first_not_of(' ', at + key.size() + 2);
    // A quoted value runs to its closing quote, so blanks and commas inside stay: name="EFI
    // system" gives EFI system. Other values end at the next comma, or at the line's end for the
    // last one.
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find(',', at) == std::string::npos ? std::string::npos
                                                                   : line.find(',', at) - at);
}

SfdiskDump sfdisk_dump(const std::string& image) {
    SfdiskDump d;
    std::istringstream in(command_output("sfdisk --dump " + shell_quote(image)));
    for (std::string line; std::getline(in, line);) {
        // This test must come first: " : start=" itself contains ": ", so a partition's line would
        // otherwise be stored as a header entry.
        if (line.find(" : start=") != std::string::npos) {
            d.partitions.push_back({std::stoull(dump_value(line, "start")),
                                    std::stoull(dump_value(line, "size")), dump_value(line, "type"),
                                    dump_value(line, "uuid"), dump_value(line, "name")});
        } else if (const size_t colon = line.find(": "); colon != std::string::npos) {
            d.header[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return d;
}

// A disk image of 64 MiB partitioned by sfdisk with script; empty when sfdisk failed.
std::string partitioned_image(const TempDir& dir, const std::string& script) {
    const std::string img = dir / "disk.img";
    // printf gets the script as an argument of '%s', so a percent sign or a backslash in it
    // reaches sfdisk unchanged.
    const RunResult r = run_command("truncate -s 64M " + shell_quote(img) + " && printf '%s' " +
                                    shell_quote(script) + " | sfdisk -q " + shell_quote(img));
    // ASSERT cannot be used in a function that returns a value, so the failure is noted here and
    // the callers stop on the empty path.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? img : "";
}

// Reads the hex number of a value such as "2048 (800h)". The parsing stops at the h, which is no
// hex digit, so the result is 2048.
uint64_t hex_in_parentheses(const std::string& value) {
    const size_t open = value.find('(');
    return std::stoull(value.substr(open + 1), nullptr, 16);
}

} // namespace

TEST(BuiltinMbr, PartitionsReadAsSfdiskDumpsThem) {
    TempDir dir;
    // The partitions lie back to back: 2048 + 20480 = 22528, and 22528 + 8192 = 30720. Their types
    // and sizes differ, so rows that were mixed up would show.
    const std::string img = partitioned_image(dir, "label: dos\n"
                                                   "start=2048, size=20480, type=83\n"
                                                   "start=22528, size=8192, type=c, bootable\n"
                                                   "start=30720, size=4096, type=82\n");
    ASSERT_FALSE(img.empty());
    const std::vector<uint8_t> bytes = read_file(img);
    const FieldList f = fields_of(builtin("mbr"), bytes);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    const SfdiskDump d = sfdisk_dump(img);
    ASSERT_EQ(d.partitions.size(), 3u);
    // The MBR's table has four slots but sfdisk lists the three in use, so the last is checked for
    // type 0, an empty slot, and d.partitions[3] is never read.
    for (size_t i = 0; i < 4; ++i) {
        const std::string p = "mbr.partitions[" + std::to_string(i) + "].";
        if (i == 3) {
            EXPECT_EQ(number_of(f.value(p + "type")), 0u);
            continue;
        }
        EXPECT_EQ(number_of(f.value(p + "lba_start")), d.partitions[i].start);
        EXPECT_EQ(number_of(f.value(p + "num_sectors")), d.partitions[i].size);
        // sfdisk prints the type in hex without a prefix: "c" must equal the template's Ch, 12.
        EXPECT_EQ(hex_in_parentheses(f.value(p + "type")),
                  std::stoull(d.partitions[i].type, nullptr, 16));
        EXPECT_EQ(number_of(f.value(p + "status")), i == 1 ? 0x80u : 0u);
    }
    // The example of the field view, byte for byte.
    const FieldEntry& start = f.at("mbr.partitions[0].lba_start");
    // The table starts at 1BEh and lba_start lies 8 bytes into an entry: 1BEh + 8 = 1C6h.
    EXPECT_EQ(start.offset, 0x1C6u);
    EXPECT_EQ(start.type + " = " + start.value, "u4le = 2048 (800h)");
    EXPECT_EQ(f.value("mbr.boot_signature"), "55 AA");
    // A disk without a GPT: the MBR alone.
    const TemplateLibrary lib = builtin_library();
    const auto chosen = choose_templates(lib, bytes_source(bytes));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].tmpl->id, "mbr");
}

TEST(BuiltinGpt, HeaderAndEntriesReadAsSfdiskDumpsThem) {
    TempDir dir;
    const std::string img = partitioned_image(
        dir,
        "label: gpt\n"
        "start=2048, size=8192, type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, name=\"EFI system\"\n"
        "start=10240, size=40960, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4, name=\"root\"\n");
    ASSERT_FALSE(img.empty());
    const std::vector<uint8_t> bytes = read_file(img);
    const TemplateLibrary lib = builtin_library();
    const auto chosen = choose_templates(lib, bytes_source(bytes));
    // A GPT disk also carries a protective MBR in sector 0, so both templates must be chosen, in
    // disk order: the MBR at 0 and the GPT header one sector of 512 bytes further, at 200h.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].tmpl->id, "mbr");
    EXPECT_EQ(chosen[0].base, 0u);
    EXPECT_EQ(chosen[1].tmpl->id, "gpt");
    EXPECT_EQ(chosen[1].base, 0x200u);

    const FieldList mbr = fields_of(builtin("mbr"), bytes);
    // EEh is the type of the protective partition, which marks the disk as taken for tools that
    // know only the MBR.
    EXPECT_EQ(hex_in_parentheses(mbr.value("mbr.partitions[0].type")), 0xEEu);
    const FieldList f = fields_of(builtin("gpt"), bytes, 0x200);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    const SfdiskDump d = sfdisk_dump(img);
    EXPECT_EQ(f.value("gpt.signature"), "45 46 49 20 50 41 52 54");
    // Compared as text, so the template must undo the GUID's mixed byte order, its first three
    // groups being little-endian, and write it in the same letter case as sfdisk.
    EXPECT_EQ(f.value("gpt.disk_guid"), d.header.at("label-id"));
    EXPECT_EQ(number_of(f.value("gpt.first_usable_lba")), std::stoull(d.header.at("first-lba")));
    EXPECT_EQ(number_of(f.value("gpt.last_usable_lba")), std::stoull(d.header.at("last-lba")));
    EXPECT_EQ(number_of(f.value("gpt.my_lba")), 1u);
    EXPECT_EQ(number_of(f.value("gpt.entries_lba")), 2u);
    EXPECT_EQ(number_of(f.value("gpt.entry_size")), 128u);
    // Offsets count from the start of the file and not from the template's base: the entries begin
    // at LBA 2, and 2 * 512 = 400h.
    EXPECT_EQ(f.at("gpt.entries[0].type_guid").offset, 0x400u);
    ASSERT_EQ(d.partitions.size(), 2u);
    for (size_t i = 0; i < d.partitions.size(); ++i) {
        const std::string p = "gpt.entries[" + std::to_string(i) + "].";
        const SfdiskPartition& r = d.partitions[i];
        EXPECT_EQ(f.value(p + "type_guid"), r.type);
        EXPECT_EQ(f.value(p + "unique_guid"), r.uuid);
        EXPECT_EQ(number_of(f.value(p + "first_lba")), r.start);
        // last_lba is the last sector that belongs to the partition, hence the + 1: 2048 to 10239
        // makes 8192 sectors.
        EXPECT_EQ(number_of(f.value(p + "last_lba")) - number_of(f.value(p + "first_lba")) + 1,
                  r.size);
        EXPECT_EQ(f.value(p + "name"), "\"" + r.name + "\"");
    }
    // A type GUID of zeros marks an entry not in use, which the first one after the two partitions
    // must be.
    EXPECT_EQ(f.value("gpt.entries[2].type_guid"), "00000000-0000-0000-0000-000000000000");
}

namespace {

// What mkfs.fat is asked for, and the same numbers again as the boot sector must show them.
// options and the numbers are kept in step by hand: a change to one needs the other. kib is the
// image's size as text, since it goes into the command line.
struct FatCase {
    int bits;
    const char* kib;
    const char* options; // what mkfs.fat is asked for besides -F
    uint64_t sector, cluster, reserved, fats, root_entries, volume_id;
    const char* label;
};

} // namespace

class BuiltinFat : public testing::TestWithParam<FatCase> {};

TEST_P(BuiltinFat, BootSectorReadsAsMkfsWasAskedAndFatlabelPrints) {
    const FatCase& c = GetParam();
    TempDir dir;
    const std::string img = dir / "fat.img";
    // options and label go into the command unquoted: options must split into words, and label
    // must therefore hold no blanks or shell characters. -C creates the image with the size given
    // in KiB.
    const RunResult made = run_command("mkfs.fat -F " + std::to_string(c.bits) + " " + c.options +
                                       " -n " + c.label + " -C " + shell_quote(img) + " " + c.kib);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<uint8_t> bytes = read_file(img);
    const FieldList f = fields_of(builtin("fat"), bytes);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    EXPECT_EQ(number_of(f.value("fat.bytes_per_sector")), c.sector);
    EXPECT_EQ(number_of(f.value("fat.sectors_per_cluster")), c.cluster);
    EXPECT_EQ(number_of(f.value("fat.reserved_sectors")), c.reserved);
    EXPECT_EQ(number_of(f.value("fat.num_fats")), c.fats);
    EXPECT_EQ(number_of(f.value("fat.root_entries")), c.root_entries);
    // For the first case 2048 * 1024 / 512 = 4096 sectors; for the second, with sectors of 1024
    // bytes, 32768.
    EXPECT_EQ(number_of(f.value("fat.total_sectors")), std::stoull(c.kib) * 1024 / c.sector);
    EXPECT_EQ(hex_in_parentheses(f.value("fat.media")), 0xF8u);
    EXPECT_EQ(number_of(f.value("fat.volume_id")), c.volume_id);
    EXPECT_GT(number_of(f.value("fat.sectors_per_fat")), 0u);
    std::string label = f.value("fat.volume_label");
    // The value is quoted and padded with blanks. The opening quote has index 0, so the index of
    // the last other character is also the label's length: for "FLOPPY12   " it is 8, and
    // substr(1, 8) gives FLOPPY12.
    label = label.substr(1, label.find_last_not_of(" \""));
    std::string printed = command_output("fatlabel " + shell_quote(img));
    printed.erase(printed.find_last_not_of(" \n") + 1);
    EXPECT_EQ(label, printed);
    EXPECT_EQ(f.value("fat.fs_type"),
              "\"FAT" + std::to_string(c.bits) + (c.bits == 32 ? "   \"" : "   \""));
    if (c.bits == 32) {
        EXPECT_EQ(number_of(f.value("fat.root_cluster")), 2u);
        EXPECT_EQ(number_of(f.value("fat.fsinfo_sector")), 1u);
        // A FAT12 or FAT16 boot sector holds other data where FAT32 keeps root_cluster, so the
        // field must be missing there and not merely zero.
        EXPECT_EQ(f.by_path.count("fat.root_cluster"), 1u);
    } else {
        EXPECT_EQ(f.by_path.count("fat.root_cluster"), 0u);
    }
    // A FAT boot sector is never taken for a partition table.
    const TemplateLibrary lib = builtin_library();
    // Both kinds of sector end in 55 AA, so the choice cannot rest on that signature alone.
    const auto chosen = choose_templates(lib, bytes_source(bytes));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].tmpl->id, "fat");
}

// The numbers follow the options in order: -S, -s, -R, -f, -r, -i. FAT32 has no -r and expects 0,
// as its root directory is a chain of clusters. The sizes suit the kinds: at most 4096 / 4 = 1024
// clusters for FAT12, 32768 / 2 = 16384 for FAT16 and 131072 for FAT32. The lambda's names, such
// as Fat12, must differ from case to case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BuiltinFat,
    testing::Values(FatCase{12, "2048", "-S 512 -s 4 -R 3 -f 2 -r 224 -i 1234ABCD", 512, 4, 3, 2,
                            224, 0x1234ABCD, "FLOPPY12"},
                    FatCase{16, "32768", "-S 1024 -s 2 -R 4 -f 1 -r 512 -i 0BADF00D", 1024, 2, 4, 1,
                            512, 0x0BADF00D, "DISK16"},
                    FatCase{32, "65536", "-S 512 -s 1 -R 32 -f 2 -i CAFE0042", 512, 1, 32, 2, 0,
                            0xCAFE0042, "BIG32"}),
    [](const testing::TestParamInfo<FatCase>& i) { return "Fat" + std::to_string(i.param.bits); });

TEST(BuiltinPng, ChunksReadAsZlibWroteThem) {
    TempDir dir;
    const std::string png = dir / "image.png";
    // Writes a truecolor image of 5 by 3 pixels, each row a filter byte and 3 * 5 bytes of colour,
    // and prints length, type and CRC of each chunk for the comparison below. The CRC covers type
    // and data but not the length. Doubled backslashes leave the escapes to Python.
    const std::string script =
        "import struct, sys, zlib\n"
        "def chunk(t, d):\n"
        "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "raw = b''.join(b'\\0' + bytes((x * 7 + y) % 256 for x in range(3 * 5)) for y in "
        "range(3))\n"
        "ihdr = struct.pack('>IIBBBBB', 5, 3, 8, 2, 0, 0, 0)\n"
        "parts = [chunk(b'IHDR', ihdr), chunk(b'tEXt', b'Comment\\0made by the test'),\n"
        "         chunk(b'IDAT', zlib.compress(raw)), chunk(b'IEND', b'')]\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + b''.join(parts))\n"
        "for p in parts:\n"
        "    print(struct.unpack('>I', p[:4])[0], p[4:8].decode(), struct.unpack('>I', "
        "p[-4:])[0])\n";
    const RunResult r = run_command("python3 -c " + shell_quote(script) + " " + shell_quote(png));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> bytes = read_file(png);
    const FieldList f = fields_of(builtin("png"), bytes);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    EXPECT_EQ(f.value("png.signature"), "89 50 4E 47 0D 0A 1A 0A");
    std::istringstream made(r.out);
    size_t i = 0;
    for (std::string type;; ++i) {
        uint64_t length, crc;
        // The end of the script's output ends the loop, which leaves i at the number of chunks
        // compared.
        if (!(made >> length >> type >> crc)) break;
        const std::string p = "png.chunks[" + std::to_string(i) + "].";
        EXPECT_EQ(number_of(f.value(p + "length")), length);
        EXPECT_EQ(f.value(p + "type"), "\"" + type + "\"");
        EXPECT_EQ(number_of(f.value(p + "crc")), crc);
    }
    // Without this, a script that printed nothing would let the loop pass with no chunk compared.
    // The line after it checks that the template stops at IEND and makes no fifth chunk.
    EXPECT_EQ(i, 4u);
    EXPECT_EQ(f.by_path.count("png.chunks[4].type"), 0u);
    EXPECT_EQ(number_of(f.value("png.chunks[0].ihdr.width")), 5u);
    EXPECT_EQ(number_of(f.value("png.chunks[0].ihdr.height")), 3u);
    EXPECT_EQ(number_of(f.value("png.chunks[0].ihdr.bit_depth")), 8u);
    EXPECT_EQ(f.value("png.chunks[0].ihdr.color_type"), "2 (2h) truecolor");
}

TEST(BuiltinZip, LocalHeaderReadsAsZipfileWroteIt) {
    TempDir dir;
    const std::string zip = dir / "archive.zip";
    // The order of the printed values must match the order in which they are read below.
    // infolist() takes them from the central directory at the archive's end while the template
    // reads the local header, so the two copies are checked against each other. The repeated text
    // makes the packed and the plain size differ.
    const std::string script = "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    z.writestr('notes/hello.txt', 'hello, hello, hello, "
                               "template\\n' * 20, zipfile.ZIP_DEFLATED)\n"
                               "i = zipfile.ZipFile(sys.argv[1]).infolist()[0]\n"
                               "print(i.CRC, i.compress_size, i.file_size, i.compress_type, "
                               "i.flag_bits, len(i.filename))\n";
    const RunResult r = run_command("python3 -c " + shell_quote(script) + " " + shell_quote(zip));
    ASSERT_EQ(r.status, 0) << r.err;
    uint64_t crc, packed, size, method, flags, name_len;
    std::istringstream(r.out) >> crc >> packed >> size >> method >> flags >> name_len;
    const std::vector<uint8_t> bytes = read_file(zip);
    const FieldList f = fields_of(builtin("zip"), bytes);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    EXPECT_EQ(f.value("zip.signature"), "50 4B 03 04");
    EXPECT_EQ(number_of(f.value("zip.crc32")), crc);
    EXPECT_EQ(number_of(f.value("zip.compressed_size")), packed);
    EXPECT_EQ(number_of(f.value("zip.uncompressed_size")), size);
    EXPECT_EQ(f.value("zip.method"), "8 (8h) deflated");
    EXPECT_EQ(number_of(f.value("zip.method")), method);
    EXPECT_EQ(number_of(f.value("zip.flags")), flags);
    EXPECT_EQ(number_of(f.value("zip.name_len")), name_len);
    EXPECT_EQ(f.value("zip.file_name"), "\"notes/hello.txt\"");
    EXPECT_GT(number_of(f.value("zip.version")), 0u);
    // The lengths in the header must also set the extent of the fields: extra takes extra_len
    // bytes, and data ends after the packed bytes, before the central directory.
    EXPECT_EQ(number_of(f.value("zip.extra_len")), f.at("zip.extra").size);
    EXPECT_EQ(f.at("zip.data").size, packed);
}

// An EXE made here: a header of two paragraphs with three relocations, then its code.
TEST(BuiltinMz, HeaderAndRelocationsReadAsWritten) {
    // All words are little-endian: F0 FF is cs FFF0h. A relocation is the offset and then the
    // segment, so 0A 00 02 00 is offset Ah in segment 2.
    std::vector<uint8_t> exe = {
        'M', 'Z', 0x50, 0x00, 0x01, 0x00, 0x03, 0x00,   // last page 50h bytes, 1 page, 3
                                                        // relocations
        0x02, 0x00, 0x10, 0x00, 0xFF, 0xFF, 0x01, 0x00, // 2 paragraphs, min 10h, max FFFFh, ss 1
        0x00, 0x01, 0x34, 0x12, 0x00, 0x00, 0xF0, 0xFF, // sp 100h, checksum 1234h, ip 0, cs FFF0h
        0x1C, 0x00, 0x00, 0x00,                         // relocations at 1Ch, overlay 0
        0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x02, 0x00, // (1,0) (5,0) (A,2)
    };
    // The length agrees with the header: one page, of which 50h bytes are used, makes a file of
    // 50h bytes.
    exe.resize(0x50, 0x90);
    const FieldList f = fields_of(builtin("mz"), exe);
    EXPECT_TRUE(f.end.whole) << f.end.why;
    const std::pair<const char*, uint64_t> expected[] = {{"bytes_in_last_page", 0x50},
                                                         {"pages", 1},
                                                         {"num_relocations", 3},
                                                         {"header_paragraphs", 2},
                                                         {"min_alloc", 0x10},
                                                         {"max_alloc", 0xFFFF},
                                                         {"ss", 1},
                                                         {"sp", 0x100},
                                                         {"checksum", 0x1234},
                                                         {"ip", 0},
                                                         {"cs", 0xFFF0},
                                                         {"reloc_offset", 0x1C},
                                                         {"overlay", 0}};
    for (const auto& [id, value] : expected)
        EXPECT_EQ(number_of(f.value(std::string("mz.") + id)), value) << id;
    EXPECT_EQ(f.value("mz.magic"), "\"MZ\"");
    EXPECT_EQ(f.value("mz.cs"), "65520 (FFF0h)");
    EXPECT_EQ(number_of(f.value("mz.relocations[2].offset")), 0xAu);
    EXPECT_EQ(number_of(f.value("mz.relocations[2].segment")), 2u);
    // Relocations take 4 bytes each from 1Ch on, so the second starts at 1Ch + 4 = 20h.
    EXPECT_EQ(f.at("mz.relocations[1].offset").offset, 0x20u);
    const TemplateLibrary lib = builtin_library();
    const auto chosen = choose_templates(lib, bytes_source(exe));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].tmpl->id, "mz");
}

TEST(BuiltinLibrary, EveryBuiltinLoadsAndNothingElseIsChosenForNoise) {
    const TemplateLibrary lib = builtin_library();
    // The names are compared with their order, so a template added, removed or moved needs a
    // change here.
    EXPECT_EQ(template_names(lib), "mbr gpt fat elf png zip mz");
    EXPECT_EQ(lib.templates.size(), builtin_template_count);
    const std::vector<uint8_t> noise = pattern_bytes(4096);
    EXPECT_TRUE(choose_templates(lib, bytes_source(noise)).empty());
    // A file without bytes must give no template, just as the noise does.
    const std::vector<uint8_t> none;
    EXPECT_TRUE(choose_templates(lib, bytes_source(none)).empty());
}
