// Reads and writes that fail on cue, for tests: stands in front of the C library's
// pread, pwrite, lseek, fdatasync and fsync (loaded with LD_PRELOAD, or linked into a test
// program) and makes them fail, or lie, for one file. Nothing changes unless the
// environment asks for it; the settings are read again at every call, so a test may
// change them while the program runs. See io_faults.h for the settings.

#undef _FORTIFY_SOURCE // its inline wrappers of pread and pwrite would stand in the way

#include "io_faults.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A half-open byte range [from, to) of the file; empty when from == to.
struct Range {
    uint64_t from = 0, to = 0;
    bool overlaps(uint64_t pos, size_t n) const { return from < to && pos < to && pos + n > from; }
};

struct Faults {
    Range read, write, corrupt, reread;
    uint64_t cut = UINT64_MAX;  // after a sync, where reads meet the end of the file
    uint64_t full = UINT64_MAX; // where the file system runs out of room for the file
    unsigned slow_ms = 0;       // how long each write takes first
    bool sync = false;
    bool holes_unknown = false; // lseek cannot tell holes from data, as on some file systems
};

// Whether fdatasync or fsync has succeeded on the file: reread= and cut= wait for it.
bool synced = false;

// "A-B" in any base strtoull takes (0x for hex); false when it is not that.
bool parse_range(const char* text, Range* r) {
    char* end = nullptr;
    r->from = strtoull(text, &end, 0);
    if (*end != '-') return false;
    r->to = strtoull(end + 1, &end, 0);
    return *end == 0 || *end == ' ' || *end == '\n';
}

void parse_faults(const char* text, Faults* f) {
    for (const char* p = text; *p != 0;) {
        while (*p == ' ' || *p == '\n') ++p;
        if (strncmp(p, "read=", 5) == 0) parse_range(p + 5, &f->read);
        if (strncmp(p, "write=", 6) == 0) parse_range(p + 6, &f->write);
        if (strncmp(p, "corrupt=", 8) == 0) parse_range(p + 8, &f->corrupt);
        if (strncmp(p, "reread=", 7) == 0) parse_range(p + 7, &f->reread);
        if (strncmp(p, "cut=", 4) == 0) f->cut = strtoull(p + 4, nullptr, 0);
        if (strncmp(p, "full=", 5) == 0) f->full = strtoull(p + 5, nullptr, 0);
        if (strncmp(p, "slow=", 5) == 0)
            f->slow_ms = static_cast<unsigned>(strtoul(p + 5, nullptr, 0));
        if (strncmp(p, "sync", 4) == 0 && (p[4] == 0 || p[4] == ' ' || p[4] == '\n'))
            f->sync = true;
        if (strncmp(p, "noholes", 7) == 0 && (p[7] == 0 || p[7] == ' ' || p[7] == '\n'))
            f->holes_unknown = true;
        while (*p != 0 && *p != ' ' && *p != '\n') ++p;
    }
}

// The faults that apply to fd: none unless fd is open on the file the settings name.
Faults faults_for(int fd) {
    Faults f;
    const char* path = getenv(io_faults_path_var);
    if (path == nullptr || *path == 0) return f;
    struct stat target, open_file;
    if (stat(path, &target) != 0 || fstat(fd, &open_file) != 0) return f;
    if (target.st_dev != open_file.st_dev || target.st_ino != open_file.st_ino) return f;
    if (const char* text = getenv(io_faults_var)) parse_faults(text, &f);
    if (const char* from = getenv(io_faults_file_var)) {
        char text[512] = {};
        int c = open(from, O_RDONLY | O_CLOEXEC);
        if (c >= 0) {
            ssize_t got = read(c, text, sizeof text - 1);
            close(c);
            if (got > 0) parse_faults(text, &f);
        }
    }
    return f;
}

template <typename Fn> Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using pread_fn = ssize_t (*)(int, void*, size_t, off_t);
using pwrite_fn = ssize_t (*)(int, const void*, size_t, off_t);
using sync_fn = int (*)(int);
using lseek_fn = off_t (*)(int, off_t, int);

off_t faulty_lseek(lseek_fn real, int fd, off_t pos, int whence) {
    if ((whence == SEEK_DATA || whence == SEEK_HOLE) && faults_for(fd).holes_unknown) {
        errno = EINVAL;
        return -1;
    }
    return real(fd, pos, whence);
}

// A read that meets the bad range delivers the bytes before it, as a disk does; one
// that starts inside it fails. Past the cut a read finds the end of the file.
ssize_t faulty_pread(pread_fn real, int fd, void* buf, size_t n, off_t pos) {
    Faults f = faults_for(fd);
    uint64_t at = static_cast<uint64_t>(pos);
    for (const Range& bad : {f.read, synced ? f.reread : Range{}}) {
        if (!bad.overlaps(at, n)) continue;
        if (at >= bad.from) {
            errno = EIO;
            return -1;
        }
        n = static_cast<size_t>(bad.from - at);
    }
    if (synced && at >= f.cut) return 0;
    if (synced && at + n > f.cut) n = static_cast<size_t>(f.cut - at);
    return real(fd, buf, n, pos);
}

ssize_t faulty_pwrite(pwrite_fn real, int fd, const void* buf, size_t n, off_t pos) {
    Faults f = faults_for(fd);
    uint64_t at = static_cast<uint64_t>(pos);
    if (f.slow_ms != 0) usleep(f.slow_ms * 1000);
    if (f.write.overlaps(at, n)) {
        errno = EIO;
        return -1;
    }
    if (at + n > f.full) { // as a full disk: what fits goes in, then nothing more
        if (at >= f.full) {
            errno = ENOSPC;
            return -1;
        }
        n = static_cast<size_t>(f.full - at);
    }
    if (!f.corrupt.overlaps(at, n)) return real(fd, buf, n, pos);
    // Claims to have written all n bytes, but those in the range are stored inverted.
    char changed[4096];
    size_t done = 0;
    while (done < n) {
        size_t part = n - done < sizeof changed ? n - done : sizeof changed;
        memcpy(changed, static_cast<const char*>(buf) + done, part);
        for (size_t i = 0; i < part; ++i)
            if (f.corrupt.overlaps(at + done + i, 1)) changed[i] = static_cast<char>(~changed[i]);
        ssize_t w = real(fd, changed, part, static_cast<off_t>(at + done));
        if (w < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(w);
        if (static_cast<size_t>(w) < part) break;
    }
    return static_cast<ssize_t>(done);
}

int faulty_sync(sync_fn real, int fd) {
    Faults f = faults_for(fd);
    if (f.sync) {
        errno = EIO;
        return -1;
    }
    int done = real(fd);
    if (done == 0 && (f.reread.from < f.reread.to || f.cut != UINT64_MAX)) synced = true;
    return done;
}

} // namespace

extern "C" {

ssize_t pread(int fd, void* buf, size_t n, off_t pos) {
    static pread_fn real = next<pread_fn>("pread");
    return faulty_pread(real, fd, buf, n, pos);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t pos) {
    static pread_fn real = next<pread_fn>("pread64");
    return faulty_pread(real, fd, buf, n, pos);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos) {
    static pwrite_fn real = next<pwrite_fn>("pwrite");
    return faulty_pwrite(real, fd, buf, n, pos);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t pos) {
    static pwrite_fn real = next<pwrite_fn>("pwrite64");
    return faulty_pwrite(real, fd, buf, n, pos);
}

off_t lseek(int fd, off_t pos, int whence) {
    static lseek_fn real = next<lseek_fn>("lseek");
    return faulty_lseek(real, fd, pos, whence);
}

off_t lseek64(int fd, off_t pos, int whence) {
    static lseek_fn real = next<lseek_fn>("lseek64");
    return faulty_lseek(real, fd, pos, whence);
}

int fdatasync(int fd) {
    static sync_fn real = next<sync_fn>("fdatasync");
    return faulty_sync(real, fd);
}

int fsync(int fd) {
    static sync_fn real = next<sync_fn>("fsync");
    return faulty_sync(real, fd);
}
}
