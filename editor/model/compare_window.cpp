// The compared file's bytes beside the window's: read with every window, and the
// attribute that marks a byte of the window that differs from them.

#include "compare_window.h"

#include "editor_state.h"
#include "file_io.h"

bool open_compare_file(const char* path, const char** reason) {
    int fd = open_read_file(path, reason);
    if (fd < 0) return false;
    if (ed.compare_file >= 0) close_file(ed.compare_file);
    ed.compare_file = fd;
    return true;
}

void read_compare_window(uint64_t offset) {
    ed.compare_len = 0;
    ed.compare_unread = 0;
    if (ed.compare_file < 0) return;
    int error = 0;
    ed.compare_len = static_cast<uint16_t>(
        read_at(ed.compare_file, offset, ed.compare_buf, sector_size, &error));
    ed.compare_unread = error != 0;
}

uint16_t compare_attr(int k, uint16_t normal) {
    if (ed.compare_file < 0 || ed.compare_unread) return normal;
    if (ed.sector_unread && k >= ed.sector_len) return normal; // not known to be filler
    bool here = k < ed.sector_len, there = k < ed.compare_len;
    bool differs = here != there || (here && ed.sector_buf[k] != ed.compare_buf[k]);
    if (!differs) return normal;
    return ed.video_segment == mono_segment ? attr_differs_mono : attr_differs_colour;
}
