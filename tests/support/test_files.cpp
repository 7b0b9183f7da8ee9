// Temporary folders and file contents for the tests.

#include "test_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Named after the test program, so that a folder left behind says who made it.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() /
                        (std::string(program_invocation_short_name) + "-XXXXXX"))
                           .string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + tmpl);
    path = tmpl;
}

// Sets or clears inode flags (FS_IMMUTABLE_FL, FS_APPEND_FL); false when it could not.
static bool set_inode_flags(const std::string& path, int flag, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag) : (flags & ~flag);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// Only root can have set the flags that keep a file from being removed.
TempDir::~TempDir() {
    std::error_code ignored;
    if (geteuid() == 0)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
            if (entry.is_regular_file(ignored))
                set_inode_flags(entry.path().string(), FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string p = *this / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string TempDir::file(const std::string& name, const std::string& bytes) const {
    return file(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool make_unwritable(const std::string& path) {
    if (geteuid() == 0)
        set_inode_flags(path, FS_IMMUTABLE_FL, true);
    else
        chmod(path.c_str(), 0444);
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return true;
    close(fd);
    return false;
}

bool make_socket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    path.copy(addr.sun_path, path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return bound;
}

bool set_append_only(const std::string& path, bool on) {
    return set_inode_flags(path, FS_APPEND_FL, on);
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> pattern_bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

SparseFile make_sparse_file(const std::string& path, uint64_t size) {
    constexpr uint64_t block = 4096;
    SparseFile f{path, std::vector<uint8_t>(size), 1 << 20, size / block * block - (1 << 19)};
    // Data at 8 KiB (a hole in front), at 16 KiB (a hole of one block between), just
    // before the long hole, and at its end, up to a place inside a block of 256 that the
    // hole at the file's end fills up.
    struct Stretch {
        uint64_t at, len;
    } data[] = {{2 * block, block},
                {4 * block, 5 * block},
                {f.long_hole_from - block, block},
                {f.long_hole_to, 3 * block + 100}};
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error(path);
    uint32_t seed = 7;
    for (const Stretch& d : data) {
        std::vector<uint8_t> bytes = pattern_bytes(d.len, seed++);
        for (uint8_t& b : bytes) b = b != 0 ? b : 0x5A;
        std::copy(bytes.begin(), bytes.end(), f.bytes.begin() + static_cast<long>(d.at));
        if (pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(d.at)) !=
            static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error(path);
    }
    bool holes = lseek(fd, 0, SEEK_DATA) == static_cast<off_t>(2 * block) &&
                 lseek(fd, static_cast<off_t>(f.long_hole_from), SEEK_DATA) ==
                     static_cast<off_t>(f.long_hole_to);
    close(fd);
    if (!holes) f.path.clear();
    return f;
}

AttachedLoop::AttachedLoop(const std::string& file) {
    if (geteuid() != 0) return;
    std::string command = "losetup -f --show '" + file + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return;
    char line[256] = {};
    if (fgets(line, sizeof line, p) != nullptr) path = line;
    if (pclose(p) != 0) path.clear();
    while (!path.empty() && path.back() == '\n') path.pop_back();
}

AttachedLoop::~AttachedLoop() {
    if (!path.empty() && system(("losetup -d '" + path + "'").c_str()) != 0)
        fprintf(stderr, "%s stays attached\n", path.c_str());
}
