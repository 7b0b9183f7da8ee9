#include "file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Regular files and block devices are files to edit; the rest is refused. Returns
// nullptr when st is one's, else the reason.
static const char* unsuitable(const struct stat& st) {
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    if (S_ISFIFO(st.st_mode)) return "is a FIFO";
    if (S_ISSOCK(st.st_mode)) return "is a socket";
    if (S_ISCHR(st.st_mode)) return "is a character device";
    return "is not a regular file or block device";
}

// A block device set read-only opens for writing all the same, and refuses every write
// afterwards: it is a file that can only be read.
static bool read_only_device(int fd, const struct stat& st) {
    int read_only = 0;
    return S_ISBLK(st.st_mode) && ioctl(fd, BLKROGET, &read_only) == 0 && read_only != 0;
}

// A file of the kernel's gives a size that is not its length, which every offset and the
// dump's header go by: most of /proc says it is empty and yet yields bytes; sysfs's
// attributes say a page (4096 bytes) and hold a line. Returns the reason, or nullptr for
// a file that holds what its size says. A read that fails (/proc/self/mem at 0) is no
// such sign; a file whose size changed meanwhile has a length of its own.
static const char* pseudo_file(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return nullptr;
    char byte;
    const ssize_t got = pread(fd, &byte, 1, st.st_size == 0 ? 0 : st.st_size - 1);
    if (st.st_size == 0 ? got != 1 : got != 0) return nullptr;
    struct stat now;
    if (fstat(fd, &now) != 0 || now.st_size != st.st_size) return nullptr;
    return st.st_size == 0 ? pseudo_file_reason : pseudo_size_reason;
}

// Opens without blocking (a FIFO would wait for a writer) and without taking a
// controlling terminal, then checks what was opened.
static int open_checked(const char* path, int mode, const char** reason) {
    int fd = open(path, mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        struct stat st; // a socket cannot be opened at all: named by its type all the same
        *reason = error == ENXIO && stat(path, &st) == 0 && S_ISSOCK(st.st_mode) ? "is a socket"
                                                                                 : strerror(error);
        return -1;
    }
    struct stat st;
    const char* why = fstat(fd, &st) != 0 ? strerror(errno) : unsuitable(st);
    if (why == nullptr && mode == O_RDWR && read_only_device(fd, st)) why = strerror(EROFS);
    if (why == nullptr) why = pseudo_file(fd, st);
    if (why != nullptr) {
        *reason = why;
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int open_edit_file(const char* path, char* access_mark, const char** reason) {
    int fd = open_checked(path, O_RDWR, reason);
    if (fd >= 0) {
        *access_mark = ' ';
        return fd;
    }
    fd = open_checked(path, O_RDONLY, reason);
    if (fd >= 0) *access_mark = '*';
    return fd;
}

int open_read_file(const char* path, const char** reason) {
    return open_checked(path, O_RDONLY, reason);
}

int open_update_file(const char* path, const char** reason) {
    return open_checked(path, O_RDWR, reason);
}

int open_unnamed_file(const char** reason) {
    const char* dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == 0) dir = "/tmp";
    int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, its name removed at once.
        std::string path = std::string(dir) + "/quillmor-XXXXXX";
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0) unlink(path.c_str());
    }
    if (fd < 0) *reason = strerror(errno);
    return fd;
}

static uint64_t device_length(int fd) {
    uint64_t bytes = 0;
    return ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
}

uint64_t file_length(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    return S_ISBLK(st.st_mode) ? device_length(fd) : static_cast<uint64_t>(st.st_size);
}

DataStretch data_from(int fd, uint64_t pos) {
    const DataStretch unknown{pos, UINT64_MAX};
    off_t start = lseek(fd, static_cast<off_t>(pos), SEEK_DATA);
    if (start < 0 && errno == ENXIO) { // no data from pos on: a hole to the file's end
        off_t length = lseek(fd, 0, SEEK_END);
        if (length < 0 || static_cast<uint64_t>(length) <= pos) return unknown;
        return {static_cast<uint64_t>(length), static_cast<uint64_t>(length)};
    }
    if (start < 0) return unknown;
    off_t end = lseek(fd, start, SEEK_HOLE);
    return {static_cast<uint64_t>(start), end > start ? static_cast<uint64_t>(end) : UINT64_MAX};
}

bool stored_whole(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<uint64_t>(st.st_blocks) * 512 >= static_cast<uint64_t>(st.st_size);
}

size_t read_at(int fd, uint64_t pos, void* buf, size_t n, int* error) {
    size_t got = 0;
    int failure = 0;
    while (got < n) {
        ssize_t r =
            pread(fd, static_cast<char*>(buf) + got, n - got, static_cast<off_t>(pos + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) failure = errno;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (error != nullptr) *error = failure;
    return got;
}

// Why a write fails when the system gives no errno of its own.
static const char file_removed[] = "the file was removed";

static bool write_failed(const char** reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
}

// Drops the cached copy of the bytes where the system allows, so that the next read comes
// from what was stored.
static void drop_cached(int fd, uint64_t pos, size_t n) {
    posix_fadvise(fd, static_cast<off_t>(pos), static_cast<off_t>(n), POSIX_FADV_DONTNEED);
}

// The bytes just made durable, read back from the file: a disk, a driver or a file system
// that took them and stores others is a failed write, never a success.
static bool read_back(int fd, uint64_t pos, const void* buf, size_t n, const char** reason) {
    drop_cached(fd, pos, n);
    uint8_t back[4096];
    for (size_t done = 0; done < n;) {
        size_t piece = n - done < sizeof back ? n - done : sizeof back;
        int error = 0;
        if (read_at(fd, pos + done, back, piece, &error) != piece)
            return write_failed(reason, error != 0 ? strerror(error) : read_back_short);
        if (memcmp(back, static_cast<const uint8_t*>(buf) + done, piece) != 0)
            return write_failed(reason, read_back_differs);
        done += piece;
    }
    return true;
}

size_t read_stored(int fd, uint64_t pos, void* buf, size_t n, int* error) {
    drop_cached(fd, pos, n);
    return read_at(fd, pos, buf, n, error);
}

// What put_at checks before every write: the file's type, links and length. Only these
// are asked for: where the system keeps fine-grained file times, a stat that reads them
// makes the next write stamp a time of its own into the file's inode, which costs more
// than a short write itself. Returns false, with errno, when the system cannot tell.
static bool write_stat(int fd, mode_t* mode, uint64_t* links, uint64_t* length) {
    const unsigned wanted = STATX_TYPE | STATX_NLINK | STATX_SIZE;
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, wanted, &sx) == 0 && (sx.stx_mask & wanted) == wanted) {
        *mode = sx.stx_mode;
        *links = sx.stx_nlink;
        *length = sx.stx_size;
        return true;
    }
    struct stat st; // a system without statx, or one that left a field out
    if (fstat(fd, &st) != 0) return false;
    *mode = st.st_mode;
    *links = st.st_nlink;
    *length = static_cast<uint64_t>(st.st_size);
    return true;
}

int write_all(int fd, const void* buf, size_t n, uint64_t pos, size_t* done) {
    size_t written = 0;
    if (done == nullptr) done = &written;
    *done = 0;
    const char* p = static_cast<const char*>(buf);
    while (*done < n) {
        ssize_t w = pos == at_stream
                        ? write(fd, p + *done, n - *done)
                        : pwrite(fd, p + *done, n - *done, static_cast<off_t>(pos + *done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        if (w == 0) return EIO;
        *done += static_cast<size_t>(w);
    }
    return 0;
}

bool put_at(int fd, uint64_t pos, const void* buf, size_t n, const char** reason, size_t* written) {
    size_t done = 0;
    if (written == nullptr) written = &done;
    *written = 0;
    mode_t mode = 0;
    uint64_t links = 0, length = 0;
    if (!write_stat(fd, &mode, &links, &length)) return write_failed(reason, strerror(errno));
    if (S_ISREG(mode) && links == 0)
        return write_failed(reason, file_removed); // the bytes would go nowhere
    if (S_ISBLK(mode)) length = device_length(fd);
    if (pos + n > length) return write_failed(reason, file_shrank);
    int error = write_all(fd, buf, n, pos, written);
    if (error != 0) return write_failed(reason, strerror(error));
    return true;
}

bool sync_writes(int fd, const char** reason) {
    if (fdatasync(fd) != 0) return write_failed(reason, strerror(errno));
    return true;
}

bool write_at(int fd, uint64_t pos, const void* buf, size_t n, const char** reason) {
    return put_at(fd, pos, buf, n, reason) && sync_writes(fd, reason) &&
           read_back(fd, pos, buf, n, reason);
}

// The flags of the file's inode that refuse a write in place, where the system keeps them.
static bool locked_inode(int fd) {
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

static FileIdentity identity_from(const struct stat& st) {
    return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size), false};
}

FileIdentity file_identity(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {};
    FileIdentity id = identity_from(st);
    if (S_ISBLK(st.st_mode)) id.length = device_length(fd);
    id.locked = S_ISREG(st.st_mode) && locked_inode(fd);
    return id;
}

FileIdentity path_identity(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return {};
    return identity_from(st);
}

int open_out_file(const char* path, bool* existed, const char** reason) {
    struct stat st;
    *existed = lstat(path, &st) == 0 || errno != ENOENT;
    if (*existed) return open_checked(path, O_RDWR, reason);
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) *reason = strerror(errno);
    return fd;
}

bool cut_file(int fd, uint64_t length, const char** reason) {
    struct stat st;
    if (fstat(fd, &st) != 0) return write_failed(reason, strerror(errno));
    if (S_ISREG(st.st_mode) && ftruncate(fd, static_cast<off_t>(length)) != 0)
        return write_failed(reason, strerror(errno));
    return true;
}

void close_file(int fd) {
    if (fd >= 0) close(fd);
}
