/*
 * Gathers bytes piece by piece, from the window where it covers the position and from the file
 * elsewhere, so one request may cross into the window and out again.
 */
#include "bytes_at.h"

#include "editor_state.h"
#include "file_io.h"
#include "pane_geometry.h"

#include <algorithm>
#include <cstring>

size_t bytes_at(uint64_t pos, uint8_t* out, size_t want) {
    // Keeps the subtraction below from wrapping.
    if (pos >= ed.file.size) return 0;
    want = static_cast<size_t>(std::min<uint64_t>(want, ed.file.size - pos));
    const uint64_t first = ed.window.offset, end = first + sector_size;
    size_t n = 0;
    while (n < want) {
        uint64_t at = pos + n;
        if (at >= first && at < end) {
            size_t i = static_cast<size_t>(at - first);
            if (i >= ed.window.len) return n; // the file ends inside the window, or it was not read
            size_t take = std::min<size_t>(want - n, ed.window.len - i);
            memcpy(out + n, ed.window.bytes + i, take);
            n += take;
            continue;
        }
        size_t take = want - n;
        // Ends the read where the window begins, whose bytes may be typed over: at 500, with the
        // window at 512, it takes at most 12.
        if (at < first) take = static_cast<size_t>(std::min<uint64_t>(take, first - at));
        if (ed.file.fd < 0) return n;
        size_t got = read_at(ed.file.fd, at, out + n, take);
        n += got;
        if (got < take) return n;
    }
    return n;
}

size_t bytes_at_cursor(uint8_t* out, size_t want) {
    return bytes_at(ed.window.offset + static_cast<uint64_t>(cursor_place().index), out, want);
}
