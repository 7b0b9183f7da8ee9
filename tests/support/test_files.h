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
