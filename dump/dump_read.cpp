/*
 * Rounds a byte range out to whole blocks and fills chunks from data and holes alike. Each reader
 * works from its own stretch and takes the shared map's lock only past that stretch's end. The map
 * must be opened before the first read.
 */
#include "dump_read.h"

#include "dump_text.h"

#include <algorithm>
#include <cstring>

DumpSpan dump_span(uint64_t start, uint64_t length, bool whole) {
    const uint64_t from = start / dump_block_size * dump_block_size;
    if (!whole) return {from, dump_to_end};
    if (length == 0) return {from, from};
    // The last byte, clamped so the sum cannot wrap: start 1F0h with length 20h gives 20Fh, hence
    // blocks 100h up to 300h.
    const uint64_t last = start + std::min(length - 1, UINT64_MAX - start);
    const uint64_t last_block = last / dump_block_size * dump_block_size;
    return {from,
            last_block > UINT64_MAX - dump_block_size ? dump_to_end : last_block + dump_block_size};
}

void open_hole_map(HoleMap& map, int fd) {
    map.fd = fd;
    map.dense = stored_whole(fd);
    map.known = {0, 0};
    map.known_from = 0;
}

// The stretch from at on, from the map's last answer when it holds at, else asked.
static DataStretch stretch_at(HoleMap& map, uint64_t at) {
    if (map.dense) return {at, UINT64_MAX};
    std::lock_guard<std::mutex> hold(map.lock);
    // The kept answer says nothing of positions before the one asked for, which a slower thread
    // may still need.
    if (at < map.known_from || at >= map.known.end) {
        map.known = data_from(map.fd, at);
        map.known_from = at;
    }
    return map.known;
}

ChunkRead read_chunk(HoleMap& map, DataStretch& data, uint64_t offset, uint64_t to, uint8_t* in) {
    ChunkRead r{};
    size_t zeroed = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(read_size, to - offset));
    while (r.got < want && r.error == 0) {
        const uint64_t at = offset + r.got;
        if (at >= data.end) data = stretch_at(map, at);
        const size_t left = want - r.got;
        if (data.start > at) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, data.start - at));
            memset(in + r.got, 0, n);
            r.got += n;
            zeroed += n;
            continue;
        }
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, data.end - at));
        size_t got = read_at(map.fd, at, in + r.got, n, &r.error);
        r.got += got;
        // End of file or an error; r.error tells which.
        if (got < n) break;
    }
    r.hole = r.got == read_size && zeroed == read_size;
    r.shown = r.got / dump_block_size * dump_block_size;
    // 300 bytes read show as 512, the tail zeroed; after an error only the 256 of the whole block
    // show.
    if (r.shown < r.got && r.error == 0) {
        memset(in + r.got, 0, r.shown + dump_block_size - r.got);
        r.shown += dump_block_size;
    }
    return r;
}

uint64_t length_at_end(int fd, DumpSpan span, uint64_t reached, bool ended_short) {
    // A short read at the span's very start proves nothing: the file may end well before it.
    if (ended_short && reached > span.from) return reached;
    return file_length(fd);
}
