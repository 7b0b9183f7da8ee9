// Files for the tests: temporary folders that go away with everything in them, file
// contents made and read back, and files that nobody may write. Knows nothing of the
// programs under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A temporary folder, removed with everything in it when the test ends.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Writes a file of the folder and returns its path.
    std::string file(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string file(const std::string& name, const std::string& bytes) const;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Makes a file that the editor cannot open for writing, even when the tests run as
// root (which may write any file that is merely read-only): immutable for root,
// without write permission for anyone else. False when neither can be done here.
bool make_unwritable(const std::string& path);

// Makes a Unix socket's file at path, bound and then closed; false when it cannot.
bool make_socket(const std::string& path);

// Sets or clears a file's append-only flag; false where the file system or the
// privileges do not allow it.
bool set_append_only(const std::string& path, bool on);

std::vector<uint8_t> read_file(const std::string& path); // empty when it cannot be read
std::string read_text(const std::string& path);          // the same bytes as a string

std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed = 1); // varied, reproducible bytes
std::vector<uint8_t> counting_bytes(size_t n);                   // byte i is i mod 256

// A file with holes: its stretches of data (each at a multiple of 4096 bytes, of bytes
// none of which is zero) and holes everywhere else, where it reads as zeros.
struct SparseFile {
    std::string path;
    std::vector<uint8_t> bytes; // what it reads as, holes and all
    uint64_t long_hole_from;    // a hole longer than the scan's and the dump's reads,
    uint64_t long_hole_to;      // which neither may read
};

// Holes of every kind at path, size bytes long (at least 2 MiB): at the start, one of a
// single 4 KiB block between two stretches of data, a long one, and one at the end that
// begins inside a block of 256. Empty path when the file system keeps no holes.
SparseFile make_sparse_file(const std::string& path, uint64_t size);

// A loop device for a file, detached again at the end; empty path where none can be had
// (only root may make one).
struct AttachedLoop {
    std::string path;
    explicit AttachedLoop(const std::string& file);
    ~AttachedLoop();
    AttachedLoop(const AttachedLoop&) = delete;
    AttachedLoop& operator=(const AttachedLoop&) = delete;
};
