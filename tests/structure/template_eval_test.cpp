// The evaluator: expressions over fields, the field at a byte, the next and the
// previous field, a structure too big to decode whole, the file ending inside a
// structure, and templates built to hang or to recurse without end.
#include "structure_fixture.h"

#include <gtest/gtest.h>

namespace {

// Fields a=3, b=0x1234 (le), name="AB", list=[1,2,3] (u1 each), then value v.
std::string with_value(const std::string& expr) {
    // The expression lands inside a double-quoted YAML string, so quotes within it must arrive
    // already escaped, as in the name == case. The size of list comes from a, which is why the
    // data's first byte also decides where inner starts.
    return "meta:\n  id: t\n  endian: le\n"
           "seq:\n  - id: a\n    type: u1\n  - id: b\n    type: u2\n"
           "  - id: name\n    type: str\n    size: 2\n    encoding: ASCII\n"
           "  - id: list\n    type: u1\n    repeat: expr\n    repeat-expr: a\n"
           "  - id: inner\n    type: inner\n"
           "types:\n  inner:\n    seq:\n      - id: c\n        type: u1\n"
           "    instances:\n      up:\n        value: _parent.a + c\n"
           "enums:\n  colour:\n    3: red\n"
           "instances:\n  v:\n    value: \"" +
           expr + "\"\n";
}

// In order: a = 3, b = 34 12 read low byte first as 1234h, name, the three elements that a asks
// for, and 40 for inner.c. That makes nine bytes, the number _io.size expects.
const std::vector<uint8_t> value_bytes = {3, 0x34, 0x12, 'A', 'B', 1, 2, 3, 40};

struct ValueCase {
    const char* expr;
    const char* value;
};

// Results print as signed 8-byte numbers, so -a shows sixteen hex digits, and comparisons give 1
// or 0. The cases also pin down precedence: b >> 8 & 0xff shifts first and gives 12h, and b / a %
// 7 goes left to right, 4660 / 3 = 1553, then 1553 % 7 = 6.
const ValueCase value_cases[] = {
    {"a", "3 (3h)"},
    {"b", "4660 (1234h)"},
    {"a + b * 2", "9323 (246Bh)"},
    {"(a + 1) * 0x10 - 0b1", "63 (3Fh)"},
    {"b >> 8 & 0xff", "18 (12h)"},
    {"b / a % 7", "6 (6h)"},
    {"-a", "-3 (FFFFFFFFFFFFFFFDh)"},
    {"~0 ^ 1", "-2 (FFFFFFFFFFFFFFFEh)"},
    {"a == 3 and not (b < 10)", "1 (1h)"},
    {"a != 3 or b >= 0x1234", "1 (1h)"},
    {"a > 3 ? 10 : 20", "20 (14h)"},
    {"name == \\\"AB\\\"", "1 (1h)"},
    {"name.length + list.size", "5 (5h)"},
    {"list[2] * 100 + list[0]", "301 (12Dh)"},
    {"list.last", "3 (3h)"},
    {"inner.c", "40 (28h)"},
    {"inner.up", "43 (2Bh)"},
    {"_root.inner._parent.a", "3 (3h)"},
    {"_io.size", "9 (9h)"},
    {"colour::red * 2", "6 (6h)"},
    {"1_000", "1000 (3E8h)"},
    {"name", "\"AB\""},
};

} // namespace

TEST(TemplateEval, ValuesOfExpressionsOverTheFields) {
    for (const ValueCase& c : value_cases) {
        SCOPED_TRACE(c.expr);
        auto t = template_of(with_value(c.expr));
        ASSERT_TRUE(t);
        const FieldList f = fields_of(*t, value_bytes);
        // A failed expression would end the listing early, so this check shows the reason before
        // the value is compared.
        EXPECT_TRUE(f.end.whole) << f.end.why;
        EXPECT_EQ(f.value("t.v"), c.value);
    }
}

TEST(TemplateEval, ExpressionsThatCannotBeEvaluatedEndTheListingWithWhy) {
    // The expressions parse and the template loads; the failure comes only when v is evaluated.
    // With a = 3 the divisor a - 3 is zero, and list has three elements, so index 7 is outside it.
    const std::pair<const char*, const char*> cases[] = {
        {"a / (a - 3)", "division by zero"},
        {"nothing + 1", "unknown name nothing"},
        {"list[7]", "list[7] is not there"},
        {"_parent.a", "_parent of the top structure"},
        {"colour::blue", "unknown enum member colour::blue"},
    };
    for (const auto& [expr, why] : cases) {
        SCOPED_TRACE(expr);
        auto t = template_of(with_value(expr));
        ASSERT_TRUE(t);
        const FieldList f = fields_of(*t, value_bytes);
        EXPECT_FALSE(f.end.whole);
        EXPECT_NE(f.end.why.find(why), std::string::npos) << f.end.why;
        EXPECT_EQ(f.value("t.inner.c"), "40 (28h)"); // what was read is still listed
    }
}

namespace {

// An MBR with one partition at 2048 of 20480 sectors.
std::vector<uint8_t> small_mbr() {
    // The first entry starts at 1BEh: status 80h, type 83h at 1C2h, then two 4-byte numbers stored
    // low byte first. 00 08 00 00 at 1C6h is 800h = 2048, and 00 50 00 00 at 1CAh is 5000h =
    // 20480. The other three entries stay zero, and 55 AA fills the last two bytes.
    std::vector<uint8_t> b(512);
    b[0x1BE] = 0x80;
    b[0x1C2] = 0x83;
    b[0x1C6] = 0x00;
    b[0x1C7] = 0x08;
    b[0x1CA] = 0x00;
    b[0x1CB] = 0x50;
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

} // namespace

// Any byte of a field must lead to the whole field: 1C6h and 1C9h are the first and last bytes of
// lba_start and give the same answer. Paths go down to the innermost field, through the array
// index and the nested chs_start.
TEST(TemplateEval, TheFieldAtAByteAndTheFieldsAroundIt) {
    const std::vector<uint8_t> bytes = small_mbr();
    Structure s = make_structure(builtin("mbr"), bytes_source(bytes), 0);
    struct Case {
        uint64_t at;
        const char* path;
        uint64_t offset, size;
        const char* value;
    } cases[] = {
        {0x1C6, "mbr.partitions[0].lba_start", 0x1C6, 4, "2048 (800h)"},
        {0x1C9, "mbr.partitions[0].lba_start", 0x1C6, 4, "2048 (800h)"},
        {0x1C2, "mbr.partitions[0].type", 0x1C2, 1, "131 (83h) linux"},
        {0x1BF, "mbr.partitions[0].chs_start.head", 0x1BF, 1, "0 (0h)"},
        {0x1CA, "mbr.partitions[0].num_sectors", 0x1CA, 4, "20480 (5000h)"},
        {0x1FD, "mbr.partitions[3].num_sectors", 0x1FA, 4, "0 (0h)"},
        {0x1FF, "mbr.boot_signature", 0x1FE, 2, "55 AA"},
        {0x10, "mbr.bootstrap", 0, 446, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto f = field_at(s, c.at);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->path, c.path);
        EXPECT_EQ(f->offset, c.offset);
        EXPECT_EQ(f->size, c.size);
        EXPECT_EQ(f->value, c.value);
    }
    // 512 is the first byte after the structure, so no field holds it.
    EXPECT_FALSE(field_at(s, 512));
    EXPECT_EQ(next_field_start(s, 0), 0x1BEu);
    EXPECT_EQ(next_field_start(s, 0x1C6), 0x1CAu);
    EXPECT_EQ(next_field_start(s, 0x1CB), 0x1CEu); // into the next partition's status
    // 1FEh begins boot_signature, the last field, so nothing starts after it.
    EXPECT_EQ(next_field_start(s, 0x1FE), std::nullopt);
    EXPECT_EQ(previous_field_start(s, 0x1C8), 0x1C5u); // from inside lba_start: chs_end's cylinder
    EXPECT_EQ(previous_field_start(s, 0x1CE), 0x1CAu);
    EXPECT_EQ(previous_field_start(s, 0x1BE), 0u);
    // 100h lies inside bootstrap, the first field; the search looks for the field before the one
    // holding the byte, not for that field's own start.
    EXPECT_EQ(previous_field_start(s, 0x100), std::nullopt);
    // An offset past the end goes back to the last field.
    EXPECT_EQ(previous_field_start(s, 0x400), 0x1FEu);
}

TEST(TemplateEval, ForgottenBytesAreReadAgain) {
    std::vector<uint8_t> bytes = small_mbr();
    Structure s = make_structure(builtin("mbr"), bytes_source(bytes), 0);
    EXPECT_EQ(field_at(s, 0x1C6)->value, "2048 (800h)");
    // The source reads this same vector through a pointer, so the edit is visible to it. Once
    // forget_bytes has run, the same Structure must decode 00 10 as 1000h = 4096.
    bytes[0x1C7] = 0x10;
    forget_bytes(s);
    EXPECT_EQ(field_at(s, 0x1C6)->value, "4096 (1000h)");
}

TEST(TemplateEval, AFileThatEndsInsideTheStructureListsWhatItHolds) {
    std::vector<uint8_t> bytes = small_mbr();
    // The second entry starts at 1CEh, so the cut leaves two of its bytes: status at 1CEh and
    // chs_start.head at 1CFh. That head is therefore the last field listed, and the listing's end
    // is the file's length.
    bytes.resize(0x1D0);
    const FieldList f = fields_of(builtin("mbr"), bytes);
    EXPECT_FALSE(f.end.whole);
    EXPECT_EQ(f.end.offset, 0x1D0u);
    EXPECT_EQ(f.end.why, "the file ends at 0001D0h");
    EXPECT_EQ(f.value("mbr.partitions[0].lba_start"), "2048 (800h)");
    // The partition cut short shows the bytes it has.
    EXPECT_EQ(f.value("mbr.partitions[1].status"), "0 (0h)");
    EXPECT_EQ(f.in_order.back().path, "mbr.partitions[1].chs_start.head");
}

// The base is added to each template position: lba_start at 1C6h is found at 80000h + 1C6h =
// 801C6h. Offsets before the base belong to no field, even where the template has one at that
// number.
TEST(TemplateEval, ATemplateAppliedAtAnOffsetCountsItsPositionsFromThere) {
    std::vector<uint8_t> bytes(0x100000, 0);
    const std::vector<uint8_t> mbr = small_mbr();
    std::copy(mbr.begin(), mbr.end(), bytes.begin() + 0x80000);
    Structure s = make_structure(builtin("mbr"), bytes_source(bytes), 0x80000);
    const auto f = field_at(s, 0x801C6);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->path, "mbr.partitions[0].lba_start");
    EXPECT_EQ(f->value, "2048 (800h)");
    EXPECT_FALSE(field_at(s, 0x1C6));
}

namespace {

// 10,000,000 records of 107 bytes: the records' bytes are made up from the offset.
const char* big_template =
    "meta:\n  id: big\n  endian: le\n"
    "seq:\n  - id: count\n    type: u4\n"
    "  - id: records\n    type: record\n    repeat: expr\n    repeat-expr: count\n"
    "types:\n  record:\n    seq:\n"
    "      - id: key\n        type: u8\n"
    "      - id: kind\n        type: u1\n"
    "      - id: name\n        type: str\n        size: 30\n        encoding: ASCII\n"
    "      - id: point\n        type: point\n        repeat: expr\n        repeat-expr: 4\n"
    "    types:\n      point:\n        seq:\n"
    "          - id: x\n            type: s8\n"
    "          - id: y\n            type: u8\n";

constexpr uint64_t big_records = 10000000;
// key, kind, name and four points of two 8-byte numbers: 8 + 1 + 30 + 64 = 103 bytes.
constexpr uint64_t big_record_size = 8 + 1 + 30 + 4 * 16;

// Stands for a file of over a gigabyte without holding it in memory. The first four bytes spell
// the record count low byte first, as the template's count reads it; the rest follow from their
// offset, so repeated reads agree. Unlike bytes_source, read fills all n bytes without looking at
// length.
ByteSource big_source() {
    ByteSource s;
    s.length = 4 + big_records * big_record_size;
    s.read = [](uint64_t offset, uint8_t* to, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const uint64_t o = offset + i;
            to[i] = o < 4 ? static_cast<uint8_t>(big_records >> (8 * o))
                          : static_cast<uint8_t>(o * 31 >> 3);
        }
        return n;
    };
    return s;
}

} // namespace

TEST(TemplateEval, ABigStructureFindsItsFieldsByArithmetic) {
    auto t = template_of(big_template);
    ASSERT_TRUE(t);
    // Every part of a record has a constant size, so the record does too, and an element's place
    // follows from its index without decoding those before it. Record 5000000, for example, starts
    // at 4 + 5000000 * 103.
    ASSERT_TRUE(t->root.types.at("record")->fixed_size);
    Structure s = make_structure(*t, big_source(), 0);
    EXPECT_GT(s.source.length, 1000000000u);
    // Start of the last record. The case built on it adds 9 + 30 + 48 + 8 + 7 = 102, the record's
    // final byte and so the file's; the field found there starts 7 bytes earlier.
    const uint64_t last = 4 + (big_records - 1) * big_record_size;
    struct Case {
        uint64_t at;
        std::string path;
        uint64_t offset;
    } cases[] = {
        {0, "big.count", 0},
        {4, "big.records[0].key", 4},
        {4 + 9, "big.records[0].name", 13},
        {last + 9 + 30 + 16 * 3 + 8 + 7, "big.records[9999999].point[3].y", last + 9 + 30 + 48 + 8},
        {4 + 5000000 * big_record_size + 8, "big.records[5000000].kind",
         4 + 5000000 * big_record_size + 8},
    };
    for (const Case& c : cases) {
        const auto f = field_at(s, c.at);
        ASSERT_TRUE(f) << c.path;
        EXPECT_EQ(f->path, c.path);
        EXPECT_EQ(f->offset, c.offset);
    }
    EXPECT_EQ(field_at(s, 0)->value, "10000000 (989680h)");
    EXPECT_FALSE(field_at(s, s.source.length));
    // Across a record's end, both ways.
    const uint64_t second = 4 + big_record_size;
    // The second record starts at 4 + 103 = 107. Byte 106 ends the first record's last y, so the
    // next start is 107; from 110, inside the second key, the previous field is that y, at 99.
    EXPECT_EQ(next_field_start(s, second - 1), second);
    EXPECT_EQ(previous_field_start(s, second + 3), second - 8);
    EXPECT_EQ(next_field_start(s, last + big_record_size - 1), std::nullopt);
    EXPECT_TRUE(s.problem.empty()) << s.problem;
}

// In the first three cases the repeated or nested parts take no bytes, so the end of the file
// cannot stop them and a limit or a check must. In the second, a has size 0, so b's condition
// a.size == 1 is false and each element stays empty. In the last, me needs its own value before a
// can get a size.
TEST(TemplateEval, TemplatesBuiltToHangOrRecurseAreStoppedWithARefusal) {
    const struct {
        const char* name;
        const char* text;
        const char* why;
    } cases[] = {
        {"a type inside itself",
         "meta:\n  id: r\nseq:\n  - id: me\n    type: r2\ntypes:\n  r2:\n    seq:\n"
         "      - id: a\n        size: 0\n      - id: again\n        type: r2\n",
         "too deep"},
        {"a repeat without end",
         "meta:\n  id: r\nseq:\n  - id: many\n    type: e\n    repeat: expr\n"
         "    repeat-expr: 0x7fffffffffffffff\ntypes:\n  e:\n    seq:\n      - id: a\n        "
         "size: 0\n"
         "      - id: b\n        type: u1\n        if: a.size == 1\n",
         "too many fields"},
        {"an element of no size to the end",
         "meta:\n  id: r\nseq:\n  - id: many\n    size: 0\n    repeat: eos\n", "no size"},
        {"an instance that needs itself",
         "meta:\n  id: r\nseq:\n  - id: a\n    size: me\ninstances:\n"
         "  me:\n    value: me + 1\n",
         "refers to itself"},
    };
    const std::vector<uint8_t> bytes(4096, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = template_of(c.text);
        ASSERT_TRUE(t);
        const FieldList f = fields_of(*t, bytes);
        EXPECT_FALSE(f.end.whole);
        EXPECT_NE(f.end.why.find(c.why), std::string::npos) << f.end.why;
        // The lookup by offset takes another route than the listing, so it is tried on a Structure
        // of its own; it must come back with no field.
        Structure s = make_structure(*t, bytes_source(bytes), 0);
        EXPECT_FALSE(field_at(s, 100));
        // The result does not matter here, only that the call returns.
        next_field_start(s, 0);
    }
}
