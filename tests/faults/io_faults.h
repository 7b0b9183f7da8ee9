// How a test asks for failing reads and writes (io_faults.cpp). All settings are
// environment variables, read again at every call:
//
//   QUILLMOR_FAULT_PATH   the file whose descriptors misbehave (matched by device and
//                         inode, so a descriptor still open on it counts, whatever name
//                         it was opened by); nothing misbehaves without it
//   QUILLMOR_FAULTS       words separated by blanks, byte ranges half-open, numbers as
//                         C writes them (0x for hex):
//                           read=A-B     pread fails with EIO where it would read a byte of
//                                        [A, B); one that starts before A delivers the
//                                        bytes before A
//                           write=A-B    pwrite fails with EIO, writing nothing, when it
//                                        would write a byte of [A, B)
//                           corrupt=A-B  pwrite reports success but stores the bytes that
//                                        fall in [A, B) inverted (each bit flipped)
//                           sync         fdatasync and fsync fail with EIO
//                           reread=A-B   as read=, but only once fdatasync or fsync of the
//                                        file has succeeded with this word given: bytes
//                                        written that cannot be read back
//                           cut=A        once fdatasync or fsync of the file has succeeded
//                                        with this word given, reads end at A as at the
//                                        end of the file, as if another program had cut
//                                        the file there
//                         (for the rest of the program: a later sync is not awaited again)
//                           full=A       the file system has room for the file up to A: a
//                                        pwrite that reaches past A writes the bytes before A
//                                        and reports that count; one at or past A fails with
//                                        ENOSPC
//                           slow=MS      every pwrite first waits MS milliseconds, for a
//                                        long write that a test can interrupt
//                           noholes      lseek's SEEK_DATA and SEEK_HOLE fail with EINVAL,
//                                        as where the file system cannot tell holes from
//                                        data: the program reads the holes
//   QUILLMOR_FAULTS_FILE  a file holding more such words, read at every call, so that a
//                         test can change the faults of a program that is running
#pragma once

#include <cstdlib>
#include <string>

inline constexpr char io_faults_path_var[] = "QUILLMOR_FAULT_PATH";
inline constexpr char io_faults_var[] = "QUILLMOR_FAULTS";
inline constexpr char io_faults_file_var[] = "QUILLMOR_FAULTS_FILE";

// For a test program that has the faults linked in: the faults for path while it lives.
struct FaultsOn {
    FaultsOn(const std::string& path, const std::string& faults) {
        setenv(io_faults_path_var, path.c_str(), 1);
        setenv(io_faults_var, faults.c_str(), 1);
    }
    ~FaultsOn() {
        unsetenv(io_faults_path_var);
        unsetenv(io_faults_var);
    }
    FaultsOn(const FaultsOn&) = delete;
    FaultsOn& operator=(const FaultsOn&) = delete;
};
