// Files as the editor and its modes use them: opened without creating, for update or
// else for reading only; read and written at explicit 64-bit positions. Regular files
// and block devices only. Every open, read and write of the edited, dumped or patched
// file goes through here, and so does every plain write (write_all); the dump and patch
// mode still ask the system themselves what they tune for speed: vmsplice into a pipe,
// mmap and madvise for their buffers, fstat and lseek for the holes, read of the input.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens path for reading and writing, or failing that for reading only, and sets
// *access_mark to ' ' or '*'. Returns the descriptor, or -1 with *reason telling why
// (a directory, a FIFO, a character device or a pseudo-file counts as a failed open). A block
// device set read-only counts as one that cannot be opened for writing.
int open_edit_file(const char* path, char* access_mark, const char** reason);

// Opens path for reading only (regular file or block device); -1 with *reason on failure.
int open_read_file(const char* path, const char** reason);

// Opens path for reading and writing, with no fallback; -1 with *reason on failure.
int open_update_file(const char* path, const char** reason);

// A file of no name, open for reading and writing, in $TMPDIR (or /tmp when that is not
// set): it goes away when it is closed, or when the program ends however it ends. -1 with
// *reason on failure.
int open_unnamed_file(const char** reason);

// The length of the open file or block device, 0 when it cannot be told.
uint64_t file_length(int fd);

// Where the file's data lie from pos on: a hole (which reads as zeros) from pos to start,
// then data from start to end, where the next hole or the file's end lies. Where the
// system cannot tell, everything from pos on is data (start = pos, end = UINT64_MAX).
struct DataStretch {
    uint64_t start; // the first byte of data at or after pos
    uint64_t end;   // the first byte past it that is not data
};
DataStretch data_from(int fd, uint64_t pos);

// Whether the regular file has a block of storage for every byte, and so no hole worth
// asking data_from about: the common case, where a reader can skip the questions.
bool stored_whole(int fd);

// Reads up to n bytes at pos; stops early only at the end of the file or on an
// error, whose errno goes to *error (0 at the end of the file). Returns the count
// delivered.
size_t read_at(int fd, uint64_t pos, void* buf, size_t n, int* error = nullptr);

// Writes n bytes at pos, makes them durable and reads them back to compare. Fails,
// writing nothing, when the bytes would reach past the file's present end (the file
// shrank or was removed since it was opened); fails when the system reports any error
// and when the bytes read back are not the bytes written. On failure *reason (when
// given) says why.
bool write_at(int fd, uint64_t pos, const void* buf, size_t n, const char** reason = nullptr);

// The one write loop: n bytes to fd, at pos, or where the descriptor stands when pos is
// at_stream (a pipe, a terminal), written again after an interruption until all are in
// or a write fails. Returns 0, or the failed write's errno (EIO for one that took
// nothing); *done (when given) counts the bytes written. Calls write or pwrite only, so
// that a signal handler may use it.
constexpr uint64_t at_stream = UINT64_MAX;
int write_all(int fd, const void* buf, size_t n, uint64_t pos = at_stream, size_t* done = nullptr);

// write_at's steps, for a caller that writes many pieces and makes them durable once:
// put_at writes with write_at's checks, sync_writes makes every piece durable, and
// read_stored then reads what the file stores, to compare with what was written. A put_at
// that fails may have written the first *done bytes (when done is given).
bool put_at(int fd, uint64_t pos, const void* buf, size_t n, const char** reason = nullptr,
            size_t* done = nullptr);
bool sync_writes(int fd, const char** reason = nullptr);

// read_at of what the file stores at pos, its cached copy dropped first where the system
// allows; and the reasons write_at gives when the file is shorter than the bytes' end or the
// bytes that come back are not all those written.
size_t read_stored(int fd, uint64_t pos, void* buf, size_t n, int* error = nullptr);
inline constexpr char file_shrank[] = "the file is shorter than the window's end";
inline constexpr char read_back_differs[] = "the bytes read back differ from the bytes written";
inline constexpr char read_back_short[] = "the bytes written could not be read back";

// Why a file whose length reads as 0 but which yields bytes (a pseudo-file of /proc) is
// refused by every open here; and one that ends before the length its size gives (an
// attribute of sysfs, whose size is a page).
inline constexpr char pseudo_file_reason[] =
    "is a pseudo-file (its size reads as 0 but it holds bytes)";
inline constexpr char pseudo_size_reason[] =
    "is a pseudo-file (it holds fewer bytes than its size says)";

// What tells a file from another and whether it may be written now: its device and inode,
// its length, and whether it is marked immutable or append-only (which refuse a write in
// place). known is false when the system could not tell.
struct FileIdentity {
    bool known;
    uint64_t device, inode, length;
    bool locked; // immutable or append-only
};
FileIdentity file_identity(int fd);
FileIdentity path_identity(const char* path); // of the file the name leads to now

// Opens path for writing a file out (and reading it back): a file that exists is opened for
// update as it is, nothing in it changed (*existed true), else a new one is made. -1 with
// *reason on failure (a directory, a read-only file system, a missing folder, ...). The
// caller checks which file it got before it cuts it with cut_file.
int open_out_file(const char* path, bool* existed, const char** reason);
// Cuts the open regular file to length bytes (a block device keeps its length).
bool cut_file(int fd, uint64_t length, const char** reason = nullptr);

void close_file(int fd);
