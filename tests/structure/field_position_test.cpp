// Positions read from fields: for the field that holds a byte, the instance whose pos
// reads it and where the template puts that instance, on the built-ins against readelf
// and fdisk, and on small templates for the ways a pos may name a field.
#include "structure_fixture.h"
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// The number after "key:" in a line of a tool's output, read in base.
uint64_t number_after(const std::string& text, const std::string& key, int base = 10) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(key + ":"); at != std::string::npos)
            return std::stoull(line.substr(at + key.size() + 1), nullptr, base);
    ADD_FAILURE() << "no " << key << " in\n" << text;
    return 0;
}

// Every byte of the field [first, first + size) gives the instance at `at`.
void expect_target_of_each_byte(Structure& s, uint64_t first, uint64_t size,
                                const std::string& path, uint64_t at) {
    for (uint64_t x = first; x < first + size; ++x) {
        SCOPED_TRACE(x);
        const auto t = position_from_field(s, x);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->path, path);
        ASSERT_TRUE(t->offset) << t->why;
        EXPECT_EQ(*t->offset, at);
    }
}

} // namespace

TEST(FieldPosition, ElfsPhoffAndShoffGiveTheTablesWhereReadelfFindsThem) {
    const std::vector<uint8_t> bytes = read_file("/bin/true");
    ASSERT_GT(bytes.size(), 64u);
    ASSERT_EQ(bytes[4], 2) << "a 64-bit ELF is expected";
    const std::string h = command_output("readelf -h /bin/true");
    Structure s = make_structure(builtin("elf"), bytes_source(bytes), 0);
    expect_target_of_each_byte(s, 0x20, 8, "elf.program_headers",
                               number_after(h, "Start of program headers"));
    expect_target_of_each_byte(s, 0x28, 8, "elf.section_headers",
                               number_after(h, "Start of section headers"));
    // The count and the size of the entries are no positions, nor are the other fields.
    for (uint64_t x : {0x00u, 0x04u, 0x18u, 0x30u, 0x36u, 0x38u, 0x3Cu})
        EXPECT_FALSE(position_from_field(s, x)) << x;
    // A field inside the program headers: none of their instances has a pos.
    EXPECT_FALSE(position_from_field(s, number_after(h, "Start of program headers") + 8));
}

TEST(FieldPosition, GptsEntriesLbaGivesTheEntriesWhereFdiskFindsThem) {
    TempDir dir;
    const std::string img = dir / "disk.img";
    const RunResult made = run_command("truncate -s 64M " + shell_quote(img) +
                                       " && printf 'label: gpt\\nstart=2048, size=8192\\n' | "
                                       "sfdisk -q " +
                                       shell_quote(img));
    ASSERT_EQ(made.status, 0) << made.err;
    const uint64_t entries_at = number_after(command_output("fdisk -l -x " + shell_quote(img)),
                                             "Partition entries starting LBA") *
                                512;
    const std::vector<uint8_t> bytes = read_file(img);
    Structure s = make_structure(builtin("gpt"), bytes_source(bytes), 0x200);
    expect_target_of_each_byte(s, 0x248, 8, "gpt.entries", entries_at);
    // my_lba is read by the same pos: it leads there too.
    expect_target_of_each_byte(s, 0x218, 8, "gpt.entries", entries_at);
    EXPECT_FALSE(position_from_field(s, 0x250)); // num_entries: a count, no position
    EXPECT_FALSE(position_from_field(s, 0x300)); // bytes of no field
}

TEST(FieldPosition, MzsRelocOffsetGivesTheRelocationsAtAnyBase) {
    for (uint64_t base : {0x0u, 0x40u}) {
        SCOPED_TRACE(base);
        std::vector<uint8_t> b(0x100);
        b[base] = 'M';
        b[base + 1] = 'Z';
        b[base + 6] = 2;       // two relocations
        b[base + 0x18] = 0x1C; // at 1Ch from the header
        Structure s = make_structure(builtin("mz"), bytes_source(b), base);
        expect_target_of_each_byte(s, base + 0x18, 2, "mz.relocations", base + 0x1C);
        EXPECT_FALSE(position_from_field(s, base + 6)); // num_relocations: a count
    }
}

namespace {

// A header (base u2, scale u1, flag u1, table[2] u1) and a part of a type of its own
// (inner: off, len, far, u1 each), with instances that name fields by their names, through
// _root, _parent and the part's name.
const char* const pointing = R"(meta:
  id: p
  endian: le
seq:
  - id: base
    type: u2
  - id: scale
    type: u1
  - id: flag
    type: u1
  - id: table
    type: u1
    repeat: expr
    repeat-expr: 2
  - id: inner
    type: inner
instances:
  scaled:
    pos: base / scale
    type: u1
  unless_flag:
    pos: flag
    type: u1
    if: flag == 0
  when_flag:
    pos: flag + 1
    type: u1
    if: flag != 0
  from_table:
    pos: table[1]
    type: u1
  via_inner:
    pos: inner.len * 2
    type: u1
types:
  inner:
    seq:
      - id: off
        type: u1
      - id: len
        type: u1
      - id: far
        type: u1
    instances:
      by_parent:
        pos: _parent.inner.far
        type: u1
      by_root:
        pos: _root.table[0] + off
        type: u1
)";

} // namespace

TEST(FieldPosition, ThePosThatReadsTheFieldAndWhereItPutsItsInstance) {
    auto t = template_of(pointing);
    ASSERT_TRUE(t);
    // base 20h, scale 4, flag 3, table 1 and 2, inner's off 5, len 9, far 30h; 40h bytes.
    std::vector<uint8_t> b(0x40);
    const uint8_t head[] = {0x20, 0x00, 4, 3, 1, 2, 5, 9, 0x30};
    std::copy(std::begin(head), std::end(head), b.begin());
    struct Case {
        uint64_t at;
        const char* path; // none when no pos reads the field
        uint64_t offset;
    } cases[] = {
        {0, "p.scaled", 8},
        {1, "p.scaled", 8},             // base / scale
        {2, "p.scaled", 8},             // scale too
        {3, "p.when_flag", 4},          // unless_flag's if does not hold: passed over
        {4, nullptr, 0},                // a repeated field
        {5, nullptr, 0},                // table[1]: repeated too
        {6, "p.inner.by_root", 6},      // off: _root.table[0] + off = 1 + 5
        {7, "p.via_inner", 18},         // len, from the structure around it
        {8, "p.inner.by_parent", 0x30}, // far, through _parent and the part's name
        {9, nullptr, 0},                // bytes of no field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Structure s = make_structure(*t, bytes_source(b), 0);
        const auto got = position_from_field(s, c.at);
        if (!c.path) {
            EXPECT_FALSE(got) << got->path;
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->path, c.path);
        ASSERT_TRUE(got->offset) << got->why;
        EXPECT_EQ(*got->offset, c.offset);
    }
}

TEST(FieldPosition, APosThatCannotBeComputedSaysWhyAndOnePastTheEndIsGiven) {
    auto t = template_of(pointing);
    ASSERT_TRUE(t);
    std::vector<uint8_t> b(0x40);
    b[0] = 0x20; // scale 0: base / scale cannot be computed
    Structure s = make_structure(*t, bytes_source(b), 0);
    auto got = position_from_field(s, 0);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->path, "p.scaled");
    EXPECT_FALSE(got->offset);
    EXPECT_EQ(got->why, "division by zero");
    b[0] = 0xF0; // F0h / 1: past the 40h bytes, still where the template puts it
    b[2] = 1;
    Structure far = make_structure(*t, bytes_source(b), 0);
    got = position_from_field(far, 1);
    ASSERT_TRUE(got);
    ASSERT_TRUE(got->offset) << got->why;
    EXPECT_EQ(*got->offset, 0xF0u);
}
