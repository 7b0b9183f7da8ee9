// The map of a file's data: SEEK_DATA and SEEK_HOLE in turn from the stretch's start to
// its end (file_io's data_from), each stretch of data kept in a table that a binary search
// reads; none for a file whose blocks of storage cover all its bytes (stored_whole).

#include "data_map.h"

#include "file_io.h"

void map_data(int fd, uint64_t lo, uint64_t hi, DataMap* map) {
    map->lo = lo;
    map->hi = hi;
    map->count = 0;
    map->known_to = hi;
    if (stored_whole(fd)) {
        map->known_to = lo;
        return;
    }
    for (uint64_t pos = lo; pos < hi;) {
        if (map->count == DataMap::most) {
            map->known_to = pos;
            return;
        }
        DataStretch d = data_from(fd, pos);
        if (d.start >= hi) return; // a hole to the end
        map->data[map->count++] = {d.start > pos ? d.start : pos, d.end < hi ? d.end : hi};
        pos = d.end;
    }
}

DataRun run_at(const DataMap& map, uint64_t pos) {
    if (pos >= map.known_to) return {false, map.known_to, map.hi};
    // The first stretch that ends after pos.
    size_t low = 0, high = map.count;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (map.data[mid].end <= pos)
            low = mid + 1;
        else
            high = mid;
    }
    uint64_t hole_from = low == 0 ? map.lo : map.data[low - 1].end;
    if (low == map.count) return {true, hole_from, map.known_to};
    if (map.data[low].start <= pos) return {false, map.data[low].start, map.data[low].end};
    return {true, hole_from, map.data[low].start};
}
