// The digests of a range of an open file, CRC-32, MD5, SHA-1 and SHA-256, all in one read
// of its bytes as the file holds them: zlib's crc32 and OpenSSL's digests do the
// arithmetic, each on a thread of its own when more than one is asked for, while the
// caller's thread reads. Holes read as the zeros they are, and count. Knows nothing of the
// screen or the keys: a caller that shows progress or takes Esc runs the digests in steps
// and looks in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The digests, in the order they are shown and printed.
enum DigestKind : uint8_t {
    digest_crc32,
    digest_md5,
    digest_sha1,
    digest_sha256,
    digest_kind_count
};

// A set of kinds, one bit (1 << kind) each.
constexpr unsigned all_digests = (1u << digest_kind_count) - 1;

// Why the kinds cannot be digested: "cannot load libcrypto.so.3: REASON" when one of them
// needs libcrypto (all but CRC-32) and it cannot be opened; nullptr when they can.
const char* digests_missing(unsigned kinds);

// "crc32", "md5", "sha1", "sha256": the names the command line takes and prints.
const char* digest_name(uint8_t kind);

// The kind whose name is name; digest_kind_count for none.
uint8_t digest_by_name(const char* name);

// The longest digest's hex text (SHA-256's 64 digits) and its NUL.
constexpr size_t digest_hex_cap = 65;

// What a finished run gives: each asked-for kind's digest as lower-case hex (CRC-32 as the
// eight digits of its value, as zlib and gzip print it), the others empty.
struct Digests {
    char hex[digest_kind_count][digest_hex_cap];
};

// The lines "NAME DIGEST", one for each kind in the set kinds, in the order above: what
// quillmor d --sum prints and what the editor hands the terminal's clipboard.
std::string digest_lines(const Digests& d, unsigned kinds);

// The bytes one step reads and hands on.
constexpr size_t digest_block_size = 1 << 20;

struct DigestWork; // the run's buffers and threads

// A run over len bytes from first of the open file fd, for the kinds in the set kinds.
struct DigestRun {
    std::unique_ptr<DigestWork> work;
    uint64_t first = 0, len = 0; // the range
    uint64_t done = 0;           // how many of its bytes have been read and handed on
    int error = 0;               // the errno of a failed read (EIO when the file ended early)
    DigestRun();
    ~DigestRun(); // a run dropped before its end stops its threads and gives nothing
    DigestRun(DigestRun&&) noexcept;
    DigestRun& operator=(DigestRun&&) noexcept;
};

// Starts a run; kinds must name at least one kind.
DigestRun start_digests(int fd, uint64_t first, uint64_t len, unsigned kinds);

// Reads the next block of the range and hands it on. False once the range is done or a
// read failed (run.error then tells why); the digests are then ready for finish_digests.
bool digest_step(DigestRun& run);

// Waits for the digests of everything handed on and writes them into *out. False, with
// nothing written, when a read failed or the range was not all read.
bool finish_digests(DigestRun& run, Digests* out);

// The whole run at once: start, every step, finish. False with *error (when given) on a
// failed read, and *done (when given) the bytes past first that the steps got through.
bool digest_range(int fd, uint64_t first, uint64_t len, unsigned kinds, Digests* out,
                  int* error = nullptr, uint64_t* done = nullptr);
