// The field listing of d --fields, called as the entry calls it: the lines, where a file
// cut short ended, and what it says when no template applies.
#include "field_dump.h"
#include "test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> one_partition_mbr() {
    std::vector<uint8_t> b(512);
    b[0x1BE] = 0x80;
    b[0x1C2] = 0x83;
    b[0x1C7] = 0x08;
    b[0x1CB] = 0x50;
    b[510] = 0x55;
    b[511] = 0xAA;
    return b;
}

struct Listed {
    FieldDumpEnd end;
    std::string text;
};

Listed listed(const std::vector<uint8_t>& bytes, const FieldDumpOptions& options) {
    TempDir dir;
    const std::string path = dir.file("in.bin", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    FILE* out = tmpfile();
    const TemplateLibrary lib = builtin_library();
    Listed l{dump_fields(fd, lib, options, out), {}};
    close(fd);
    rewind(out);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) l.text.append(buf, n);
    fclose(out);
    return l;
}

} // namespace

TEST(FieldDump, EveryFieldOneALine) {
    const Listed l = listed(one_partition_mbr(), {});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::whole);
    const std::string first_lines =
        "000000h 1BEh mbr.bootstrap bytes = 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ...\n"
        "0001BEh 1h mbr.partitions[0].status u1 = 128 (80h)\n"
        "0001BFh 1h mbr.partitions[0].chs_start.head u1 = 0 (0h)\n";
    EXPECT_EQ(l.text.substr(0, first_lines.size()), first_lines);
    EXPECT_NE(l.text.find("\n0001C2h 1h mbr.partitions[0].type u1 = 131 (83h) linux\n"),
              std::string::npos);
    EXPECT_NE(l.text.find("\n0001C6h 4h mbr.partitions[0].lba_start u4le = 2048 (800h)\n"),
              std::string::npos);
    EXPECT_NE(l.text.find("\n0001BFh 0h mbr.partitions[0].chs_start.sector value = 0 (0h)\n"),
              std::string::npos);
    EXPECT_EQ(l.text.substr(l.text.rfind('\n', l.text.size() - 2) + 1),
              "0001FEh 2h mbr.boot_signature bytes = 55 AA\n");
}

TEST(FieldDump, AFileCutShortListsWhatItHoldsAndWhereItEnded) {
    std::vector<uint8_t> bytes = one_partition_mbr();
    bytes.resize(0x1D0);
    const Listed l = listed(bytes, {"mbr", 0});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::ended);
    EXPECT_EQ(l.end.offset, 0x1D0u);
    EXPECT_EQ(l.end.why, "the file ends at 0001D0h");
    EXPECT_EQ(l.end.tmpl, "mbr");
    EXPECT_NE(l.text.find("0001CEh 1h mbr.partitions[1].status u1 = 0 (0h)\n"), std::string::npos);
}

TEST(FieldDump, ATemplateAppliedAtAnOffsetAndTheChoiceThere) {
    std::vector<uint8_t> bytes(0x20000);
    const std::vector<uint8_t> mbr = one_partition_mbr();
    std::copy(mbr.begin(), mbr.end(), bytes.begin() + 0x10000);
    Listed l = listed(bytes, {"", 0x10000});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::whole);
    EXPECT_NE(l.text.find("\n0101C6h 4h mbr.partitions[0].lba_start u4le = 2048 (800h)\n"),
              std::string::npos);
    l = listed(bytes, {"", 0});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::no_template);
    EXPECT_EQ(l.text, "");
    l = listed(bytes, {"nosuch", 0});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::unknown_name);
}
