// Files and processes for end-to-end tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// A temporary folder, removed with everything in it when the test ends.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "quillmor-e2e-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in tmpl itself, so path can be set only
        // afterwards. If it fails, the constructor throws and the destructor never runs.
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~ScratchDir() {
        // With an error code remove_all reports failure there instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name, const std::vector<unsigned char>& bytes) const {
        std::string p = path + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is returned.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return p;
    }
};

inline std::vector<unsigned char> counting_bytes(size_t n) {
    std::vector<unsigned char> bytes(n);
    // The cast wraps at 256: byte 0x123 holds 0x23.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

inline std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // These iterators take raw bytes, white space included; a file that cannot be opened gives an
    // empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// What a command printed and how it ended.
struct RunResult {
    std::string out, err;
    int status;
};

RunResult run_command(const std::string& command);
