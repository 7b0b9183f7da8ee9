// Where the data of a stretch of a file lie, asked of the system once for a whole
// search: on some file systems (tmpfs) every question walks the file from the place
// asked about, so a scan that asked at every block would take time growing with the
// square of the file's length. It knows nothing of patterns.
#pragma once

#include <cstddef>
#include <cstdint>

struct DataMap {
    static constexpr size_t most = 1024; // stretches of data kept; past them all is data
    uint64_t lo, hi;                     // the stretch of the file mapped
    uint64_t known_to;                   // from here to hi counts as data (too many stretches)
    size_t count;                        // stretches of data in data[], in rising order
    struct {
        uint64_t start, end;
    } data[most];
};

// Maps [lo, hi) of the file fd. Where the system cannot tell, all of it is data.
void map_data(int fd, uint64_t lo, uint64_t hi, DataMap* map);

// What stands at pos (lo <= pos < hi): data or a hole, from begin to end (within
// [lo, hi)), the whole run of its kind that pos lies in.
struct DataRun {
    bool hole;
    uint64_t begin, end;
};
DataRun run_at(const DataMap& map, uint64_t pos);
