// The field listing of d --fields, called as the entry calls it: the lines, where a file
// cut short ended, and what it says when no template applies.
#include "field_dump.h"
#include "test_files.h"
#include "test_process.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A 512-byte sector, zero except for one partition entry at 1BE and the signature 55 AA at its
// end. The start sector is the little-endian u4 at 1C6, so the 08 at 1C7 makes it 800h = 2048. The
// tests below expect these exact values, and some cut or move the sector, so a changed byte here
// changes their expected lines.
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

// What one call of dump_fields gave: the end it returned and the text it wrote.
struct Listed {
    FieldDumpEnd end;
    std::string text;
};

// Writes the bytes to a file of their own, lists its fields into an unnamed temporary file and
// reads that back as text. Only the built-in templates take part.
Listed listed(const std::vector<uint8_t>& bytes, const FieldDumpOptions& options) {
    TempDir dir;
    const std::string path = dir.file("in.bin", bytes);
    const int fd = open(path.c_str(), O_RDONLY);
    FILE* out = tmpfile();
    const TemplateLibrary lib = builtin_library();
    // The listing runs while the braces are filled; text starts empty and is read in below.
    Listed l{dump_fields(fd, lib, options, out), {}};
    close(fd);
    // The stream was written to and is now read, which C allows only after a repositioning or a
    // flush; the rewind also goes back to the first line.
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
    // A computed value takes no bytes of the file, so its length is 0h.
    EXPECT_NE(l.text.find("\n0001BFh 0h mbr.partitions[0].chs_start.sector value = 0 (0h)\n"),
              std::string::npos);
    // The search starts before the final line feed and finds the one that ends the line before, so
    // the substring is exactly the last line.
    EXPECT_EQ(l.text.substr(l.text.rfind('\n', l.text.size() - 2) + 1),
              "0001FEh 2h mbr.boot_signature bytes = 55 AA\n");
}

TEST(FieldDump, AFileCutShortListsWhatItHoldsAndWhereItEnded) {
    std::vector<uint8_t> bytes = one_partition_mbr();
    // An entry is 16 bytes, so the second one starts at 1BE + 10 = 1CE and the cut leaves two
    // bytes of it: its status can still be listed, but chs_start runs past the end.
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
    // The sector lies at 10000h with zeros all around, so a listed offset is the sector's own plus
    // 10000h (1C6 becomes 101C6), while a value read there, such as 2048, stays as it is.
    std::copy(mbr.begin(), mbr.end(), bytes.begin() + 0x10000);
    // With an empty name the template is chosen by the bytes at the given offset.
    Listed l = listed(bytes, {"", 0x10000});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::whole);
    EXPECT_NE(l.text.find("\n0101C6h 4h mbr.partitions[0].lba_start u4le = 2048 (800h)\n"),
              std::string::npos);
    l = listed(bytes, {"", 0});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::no_template);
    EXPECT_EQ(l.text, "");
    // A name that no template has ends differently from bytes that no template fits.
    l = listed(bytes, {"nosuch", 0});
    EXPECT_EQ(l.end.kind, FieldDumpEnd::unknown_name);
}

// The program itself: quillmor d --fields on a disk made by sfdisk, a template of the
// user's, and what it says when it cannot list.
namespace {

const std::string quillmor = QUILLMOR_BIN;

// env goes in front of the command as a shell assignment, so it holds for this run alone. words
// reach the shell as they are, so callers must quote paths themselves.
RunResult fields_run(const std::string& words, const std::string& env = "") {
    return run_command(env + " " + shell_quote(quillmor) + " d " + words);
}

} // namespace

TEST(FieldDumpProgram, ListsTheChosenTemplatesFieldsOfADiskMadeBySfdisk) {
    TempDir dir;
    const std::string img = dir / "disk.img";
    // sfdisk reads its script from the pipe. Sectors are 512 bytes, so the partition starts at
    // 2048 * 512 = 100000h, the offset given to -s further down.
    const RunResult made =
        run_command("truncate -s 16M " + shell_quote(img) +
                    " && printf 'label: dos\\nstart=2048, size=8192, type=c\\n' | "
                    "sfdisk -q " +
                    shell_quote(img));
    ASSERT_EQ(made.status, 0) << made.err;
    RunResult r = fields_run("--fields " + shell_quote(img));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\n0001C2h 1h mbr.partitions[0].type u1 = 12 (Ch) fat32_lba\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n0001C6h 4h mbr.partitions[0].lba_start u4le = 2048 (800h)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n0001CAh 4h mbr.partitions[0].num_sectors u4le = 8192 (2000h)\n"),
              std::string::npos);
    // The partition's own sector, by name at its offset: all zeros, so no FAT.
    r = fields_run("--fields=fat -s 100000 " + shell_quote(img));
    EXPECT_EQ(r.status, 1);
    // Fields read before the failure are still written, so the output is not empty although the
    // status is 1. The signature's place is 100000h + 1FEh = 1001FEh.
    EXPECT_EQ(r.out.substr(0, 31), "100000h 3h fat.jump bytes = 00 ");
    EXPECT_EQ(r.err,
              "quillmor: " + img +
                  ": fat ends at 1001FEh: boot_signature is not what the template expects\n");
    r = fields_run("--fields -s 100000 " + shell_quote(img));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillmor: " + img +
                         ": no template applies at 100000h\n"
                         "quillmor: --fields=NAME names one of: mbr gpt fat elf png zip mz\n");
}

TEST(FieldDumpProgram, AFileCutShortAndUnknownOrRefusedTemplates) {
    TempDir dir;
    std::vector<uint8_t> bytes = one_partition_mbr();
    bytes.resize(0x1D0);
    const std::string cut = dir.file("cut.bin", bytes);
    RunResult r = fields_run("--fields=mbr " + shell_quote(cut));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("0001CEh 1h mbr.partitions[1].status u1 = 0 (0h)\n"), std::string::npos);
    EXPECT_EQ(r.err, "quillmor: " + cut + ": mbr ends at 0001D0h: the file ends at 0001D0h\n");
    r = fields_run("--fields=nosuch " + shell_quote(cut));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "quillmor: no template nosuch (there are: mbr gpt fat elf png zip mz)\n");
    const std::string bad =
        dir.file("bad.ksy", "meta:\n  id: bad\nseq:\n  - id: a\n    type: b1\n");
    r = fields_run("--template " + shell_quote(bad) + " --fields=bad " + shell_quote(cut));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "quillmor: " + bad + ":5:11: bit-sized type b1 is not part of the template subset\n");
}

TEST(FieldDumpProgram, TheUsersTemplatesFromTheirFolderAndTheCommandLine) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir -p " + shell_quote(dir / "cfg/quillmor/templates")).c_str()), 0);
    dir.file("cfg/quillmor/templates/head.ksy",
             "meta:\n  id: head\n  endian: le\nseq:\n  - id: magic\n    type: str\n    size: 4\n"
             "    encoding: ASCII\n  - id: count\n    type: u2\n");
    const std::string pair =
        dir.file("pair.ksy", "meta:\n  id: pair\nseq:\n  - id: a\n    type: u1\n"
                             "  - id: b\n    type: s1\n");
    // The length is given because the data holds a zero byte; without it the string would stop
    // there, after five bytes.
    const std::string data = dir.file("data.bin", std::string("QMR\x01\x05\x00\xFF", 7));
    // The folder made above is quillmor/templates below this directory, which is where head is
    // found without --template.
    const std::string env = "XDG_CONFIG_HOME=" + shell_quote(dir / "cfg");
    RunResult r = fields_run("--fields=head " + shell_quote(data), env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "000000h 4h head.magic str = \"QMR\\x01\"\n000004h 2h head.count u2le = 5 (5h)\n");
    // From offset 5 the bytes are 00 and FF; the signed s1 reads FF as -1 but still shows the raw
    // byte in brackets.
    r = fields_run("--template " + shell_quote(pair) + " --fields=pair -s 5 " + shell_quote(data),
                   env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "000005h 1h pair.a u1 = 0 (0h)\n000006h 1h pair.b s1 = -1 (FFh)\n");
}

// --template when editing: a template that is refused ends the program before the
// terminal is taken, with the refusal and status 1.
TEST(TemplateOption, ARefusedTemplateEndsTheEditorBeforeItStarts) {
    TempDir dir;
    const std::string file = dir.file("f.bin", std::vector<uint8_t>(16));
    const std::string bad =
        dir.file("bad.ksy", "meta:\n  id: bad\nseq:\n  - id: a\n    size: (1\n");
    const RunResult r = run_command(shell_quote(quillmor) + " " + shell_quote(file) +
                                    " --template " + shell_quote(bad) + " </dev/null");
    EXPECT_EQ(r.status, 1);
    // Two positions: 5:11 is where the value starts in the file, and column 3 counts inside the
    // expression "(1", just past its last character.
    EXPECT_EQ(r.err, "quillmor: " + bad + ":5:11: size: expected ')' at column 3\n");
    // Here the option comes before the file name, above after it; a template that cannot be opened
    // is reported with the system's error text and no line or column.
    const RunResult missing =
        run_command(shell_quote(quillmor) + " --template " + shell_quote(dir / "none.ksy") + " " +
                    shell_quote(file) + " </dev/null");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quillmor: " + dir / "none.ksy" + ": No such file or directory\n");
}
