/*
 * Runs shell commands over one byte range and keeps the first word of each output, as the sum
 * tools print a name after the digest.
 */
#include "digest_references.h"

#include "test_process.h"

static std::string first_word(const std::string& text) {
    return text.substr(0, text.find_first_of(" \n"));
}

std::vector<std::string> reference_digests(const std::string& path, uint64_t first, uint64_t len) {
    // tail counts bytes from 1, so first = 0 becomes +1; Python's seek takes first unchanged.
    std::string cut = "tail -c +" + std::to_string(first + 1) + " " + shell_quote(path) +
                      " | head -c " + std::to_string(len);
    std::vector<std::string> sums;
    sums.push_back(first_word(command_output(
        "python3 -c 'import sys, zlib; f = open(sys.argv[1], \"rb\"); f.seek(int(sys.argv[2])); "
        "print(\"%08x\" % zlib.crc32(f.read(int(sys.argv[3]))))' " +
        shell_quote(path) + " " + std::to_string(first) + " " + std::to_string(len))));
    for (const char* tool : {"md5sum", "sha1sum", "sha256sum"})
        sums.push_back(first_word(command_output(cut + " | " + tool)));
    return sums;
}
