// quillmor d --disasm and d --sum from the command line, against independent references on
// the same bytes: objdump's listing instruction by instruction (a COM program written here,
// a slice of /bin/true's code), sha256sum, sha1sum, md5sum and Python's zlib.crc32 (ranges
// across windows, the whole file, an empty range, a sparse file); and what they refuse, a
// library that cannot be loaded among it.

#include "digest_references.h"
#include "objdump_listing.h"
#include "test_files.h"
#include "test_process.h"

#include <gtest/gtest.h>
#include <sstream>

static const std::string quillmor = QUILLMOR_BIN;

// The listing's lines as rows, each offset less base (where objdump's slice begins).
static std::vector<CodeRow> listed_rows(const std::string& out, uint64_t base) {
    std::vector<CodeRow> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        rows.push_back(listing_row(line));
        rows.back().offset -= base;
    }
    return rows;
}

TEST(CodeListingMode, AgreesWithObjdumpOnAComProgramAndOnTheCodeOfBinTrue) {
    TempDir dir;
    std::string com = dir.file("hello.com", sample_com_program);
    uint64_t offset = 0, size = 0;
    ASSERT_TRUE(code_of_bin_true(&offset, &size));
    uint64_t len = std::min<uint64_t>(size, 4096);
    std::vector<uint8_t> all = read_file("/bin/true");
    std::string slice = dir.file(
        "true-code.bin", std::vector<uint8_t>(all.begin() + static_cast<long>(offset),
                                              all.begin() + static_cast<long>(offset + len)));
    char range[64];
    snprintf(range, sizeof range, " -s %llx -l %llx ", static_cast<unsigned long long>(offset),
             static_cast<unsigned long long>(len));
    struct Case {
        std::string args;    // after quillmor d
        std::string machine; // objdump's
        std::string file;    // the bytes objdump lists
        uint64_t base;       // where they lie in the file quillmor lists
    } cases[] = {
        {"--disasm " + shell_quote(com), "i8086", com, 0}, // a COM starts in x86-16
        {"--disasm=16 " + shell_quote(com), "i8086", com, 0},
        {"--disasm=32 " + shell_quote(com), "i386", com, 0},
        {std::string("--disasm") + range + "/bin/true", "i386:x86-64", slice,
         offset}, // ELF64's own
        {std::string("--disasm=64") + range + "/bin/true", "i386:x86-64", slice, offset},
        {std::string("--disasm=32") + range + "/bin/true", "i386", slice, offset},
    };
    for (const Case& c : cases) {
        RunResult r = run_command(quillmor + " d " + c.args);
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(first_disagreement(listed_rows(r.out, c.base), objdump_rows(c.file, c.machine)),
                  "")
            << "quillmor d " << c.args;
    }
    RunResult r = run_command(quillmor + " d --disasm " + shell_quote(com) + " | head -n 1");
    EXPECT_EQ(r.out, "000000h  BA 1E 01  mov dx, 0x11e\n");
}

// The lines quillmor d --sum prints for the range, against the references.
static void expect_sums(const std::string& file, const std::string& range, uint64_t first,
                        uint64_t len) {
    std::vector<std::string> want = reference_digests(file, first, len);
    const char* const names[] = {"crc32", "md5", "sha1", "sha256"};
    std::string all;
    for (int k = 0; k < 4; ++k) {
        ASSERT_FALSE(want[k].empty());
        std::string line = std::string(names[k]) + " " + want[k] + "\n";
        all += line;
        RunResult one =
            run_command(quillmor + " d --sum=" + names[k] + range + " " + shell_quote(file));
        EXPECT_EQ(one.out, line) << range;
        EXPECT_EQ(one.status, 0) << one.err;
    }
    RunResult r = run_command(quillmor + " d --sum" + range + " " + shell_quote(file));
    EXPECT_EQ(r.out, all) << range;
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(SumMode, AgreesWithTheReferencesOnRangesTheWholeFileAnEmptyRangeAndHoles) {
    TempDir dir;
    std::string file = dir.file("data.bin", pattern_bytes(0x3456, 40));
    expect_sums(file, "", 0, 0x3456);
    expect_sums(file, " -s 1f0 -l 321", 0x1F0, 0x321); // across windows of 256 bytes
    expect_sums(file, " -s 3000", 0x3000, 0x456);      // to the end
    expect_sums(file, " -s 100 -l 0", 0x100, 0);
    SparseFile sparse = make_sparse_file(dir / "sparse.bin", 3 << 20);
    if (!sparse.path.empty()) expect_sums(sparse.path, "", 0, sparse.bytes.size());
}

TEST(SumMode, ARangeBeyondTheFileAndUnknownNamesAreRefused) {
    TempDir dir;
    std::string file = shell_quote(dir.file("data.bin", counting_bytes(0x100)));
    struct Case {
        std::string args, err;
    } cases[] = {
        {"--sum -s 101 " + file, "offset 101h is past the end of the file (100h bytes)"},
        {"--sum -s 80 -l 81 " + file,
         "81h bytes from offset 80h pass the end of the file (100h bytes)"},
        {"--sum=sha512 " + file, "--sum wants crc32, md5, sha1 or sha256, not 'sha512'"},
        {"--disasm=8 " + file, "--disasm wants 16, 32 or 64, not '8'"},
        {"--disasm -s 200 " + file, "offset 200h is past the end of the file (100h bytes)"},
        {"--disasm --sum " + file, "--disasm and --sum do not go together"},
        {"--fields --sum " + file, "--fields and --sum do not go together"},
        {"--disasm=32 --fields=mbr " + file, "--disasm and --fields do not go together"},
    };
    for (const Case& c : cases) {
        RunResult r = run_command(quillmor + " d " + c.args);
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.status, 1) << c.args;
    }
    RunResult r = run_command(quillmor + " " + file + " --sum");
    EXPECT_NE(r.err.find("option '--sum' does not go with editing"), std::string::npos) << r.err;
}

// Capstone and libcrypto are opened when first needed; one that cannot be is named, with
// the loader's reason, and nothing is printed. CRC-32 alone (zlib's) needs no libcrypto.
TEST(CodeSumModes, ALibraryThatCannotBeLoadedIsToldAndNothingIsPrinted) {
    TempDir dir;
    std::string file = shell_quote(dir.file("data.bin", counting_bytes(0x100)));
    const std::string capstone = CAPSTONE_SONAME, crypto = CRYPTO_SONAME;
    struct Case {
        std::string missing, args;
    } cases[] = {
        {capstone, "--disasm " + file},
        {crypto, "--sum " + file},
        {crypto, "--sum=md5 " + file},
    };
    for (const Case& c : cases) {
        RunResult r =
            run_command("QUILLMOR_TEST_UNLOADABLE=" + c.missing + " " + quillmor + " d " + c.args);
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err.rfind("quillmor: cannot load " + c.missing + ": ", 0), 0u)
            << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("No such file"), std::string::npos) << r.err;
        EXPECT_EQ(r.status, 1) << c.args;
    }
    RunResult r = run_command("QUILLMOR_TEST_UNLOADABLE=" + crypto + " " + quillmor +
                              " d --sum=crc32 " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("crc32 ", 0), 0u) << r.out;
}
