// Temporary folders and file contents for the tests.

#include "test_files.h"

#include <cerrno>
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
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and tmpl holds the real
    // name only after it succeeds.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + tmpl);
    path = tmpl;
}

// Sets or clears inode flags (FS_IMMUTABLE_FL, FS_APPEND_FL); false when it could not.
static bool set_inode_flags(const std::string& path, int flag, bool on) {
    // Read access is enough for the flag calls and still works on an immutable file, which refuses
    // to open for writing. O_NONBLOCK keeps a FIFO without a writer from blocking the open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that the others survive the change; if this read fails,
    // nothing is written back.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | flag) : (flags & ~flag);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// Only root can have set the flags that keep a file from being removed.
TempDir::~TempDir() {
    std::error_code ignored;
    // This must come before the removal: the kernel refuses to unlink an immutable or append-only
    // file, even for root.
    if (geteuid() == 0)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
            if (entry.is_regular_file(ignored))
                set_inode_flags(entry.path().string(), FS_IMMUTABLE_FL | FS_APPEND_FL, false);
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string p = *this / name;
    std::ofstream out(p, std::ios::binary);
    // The stream closes as the function returns, so the caller finds the contents flushed.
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
    // The result comes from a real attempt to write-open the file, not from the calls above: where
    // the flag cannot be set, root still gets in and the answer is false.
    int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return true;
    close(fd);
    return false;
}

bool make_socket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Equality is refused too, because copy adds no terminator and the last zero byte of addr must
    // remain. With the 108 bytes Linux gives sun_path, 107 characters fit.
    if (path.size() >= sizeof addr.sun_path) return false;
    path.copy(addr.sun_path, path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    // Closing the descriptor does not unlink the name, so the socket's file stays at path.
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
    // The shifts below would keep a zero state at zero for ever; the added 1 gives seed 0 the
    // state 1, whose first byte is 0x21.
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
    // The cast keeps the low eight bits, so byte 256 is 0 again.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}
