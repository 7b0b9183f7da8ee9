// What the fuzz targets share: a check that stops like a crash, so that libFuzzer keeps
// the input that broke a property, and a reader that takes the parts of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline void fuzz_check(bool holds, const char* what) {
    if (holds) return;
    fprintf(stderr, "fuzz property broken: %s\n", what);
    abort();
}

// The fuzzer's bytes taken from the front; past the end every byte reads as 0.
struct FuzzInput {
    const uint8_t* data; // bytes not yet taken
    size_t size;         // how many of them

    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | byte();
        return v;
    }
    // Everything left, as text ending at its first NUL (as a C string would).
    std::string text() {
        size_t n = 0;
        while (n < size && data[n] != 0) ++n;
        std::string t(reinterpret_cast<const char*>(data), n);
        data += size;
        size = 0;
        return t;
    }
};

// White space to VEMBRO's word reader.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline unsigned hex_value(char c) {
    return c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
}

// Moves into a fresh temporary directory of the fuzzer's own, once, for the targets that
// read files; it is left behind for a look at the files of the last input.
inline void enter_private_dir(const char* what) {
    std::string dir =
        std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + what + ".XXXXXX";
    fuzz_check(mkdtemp(dir.data()) != nullptr && chdir(dir.c_str()) == 0, "a private directory");
}

inline void write_whole_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    fuzz_check(f != nullptr, "a file written");
    fuzz_check(fwrite(data, 1, size, f) == size && fclose(f) == 0, "a file written whole");
}

// The lowest free descriptor: the same after a call that leaves nothing open.
inline int lowest_free_fd() {
    int fd = dup(0);
    if (fd >= 0) close(fd);
    return fd;
}
