// Reading the file to dump: the span of whole blocks asked for, chunks of it read with
// the holes of a sparse file zeroed instead of read, and how reading ended. The one
// reader of the plain and the coloured dump, for one thread or many; it knows nothing of
// the text made from the bytes, nor of where that text goes.
#pragma once

#include "file_io.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

// A read of 256 blocks still fits the processor's cache with its text (larger reads
// measured slower).
constexpr size_t read_size = 1 << 16;

// The blocks a dump covers: from `from` up to `to`, both multiples of 256, or from
// `from` to the file's end when to is dump_to_end.
constexpr uint64_t dump_to_end = UINT64_MAX;
struct DumpSpan {
    uint64_t from; // the first byte of the first block
    uint64_t to;   // past the last block, or dump_to_end
};

// The whole blocks that hold the length bytes from start on; with whole false, all the
// blocks from start's to the end of the file.
DumpSpan dump_span(uint64_t start, uint64_t length, bool whole);

// Where the file's data lie, asked of the system once for each stretch and shared by
// every thread that reads the file: on some file systems (tmpfs) each question walks
// the whole stretch, and questions on one file wait for each other. A file whose blocks
// cover its length has no hole worth the question.
struct HoleMap {
    int fd;              // the file
    bool dense;          // no holes to look for
    std::mutex lock;     // over known and known_from
    DataStretch known;   // the last answer, for known_from on
    uint64_t known_from; // the position it was asked for
};
void open_hole_map(HoleMap& map, int fd);

// What one read of the file gave: the bytes read, those shown (whole blocks, a short
// last block zero-filled; a block cut short by an error is not shown), whether all of
// them lay in a hole, and the error that stopped the read.
struct ChunkRead {
    size_t got;
    size_t shown;
    bool hole;
    int error;
};

// Reads up to read_size bytes at offset, and not past to, into in (room for read_size).
// What lies in a hole is not read but zeroed; data is the reader's own copy of the
// stretch from the map, asked anew past its end.
ChunkRead read_chunk(HoleMap& map, DataStretch& data, uint64_t offset, uint64_t to, uint8_t* in);

// How a dump ended: both errors 0 when the whole span went out; the file's size when the
// dump began and when it ended, which differ when the file grew or shrank meanwhile.
struct DumpEnd {
    int write_errno;    // the error that stopped writing (EPIPE: the reader went away)
    int read_errno;     // the error that stopped reading
    uint64_t failed_at; // with read_errno, the file offset where reading failed
    uint64_t size;      // the file's length as the header gives it
    uint64_t size_now;  // its length at the end: where reading met it, else asked again
};

// The file's length after reading stopped at offset reached of span: reached itself when
// the last read ended short there, without an error and past bytes it read, so that the
// end lies just there; else what the system tells now.
uint64_t length_at_end(int fd, DumpSpan span, uint64_t reached, bool ended_short);
