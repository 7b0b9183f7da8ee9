// The compared file's bytes beside the window's: read with every window, and the
// attribute that marks a byte of the window that differs from them.

#include "compare_window.h"

#include "editor_state.h"
#include "file_io.h"

bool open_compare_file(const char* path, const char** reason) {
    int fd = open_read_file(path, reason);
    if (fd < 0) return false;
    if (ed.compared.fd >= 0) close_file(ed.compared.fd);
    ed.compared.fd = fd;
    return true;
}

void read_compare_window(uint64_t offset) {
    ed.compared.len = 0;
    ed.compared.unread = 0;
    if (ed.compared.fd < 0) return;
    int error = 0;
    ed.compared.len = static_cast<uint16_t>(
        read_at(ed.compared.fd, offset, ed.compared.bytes, sector_size, &error));
    ed.compared.unread = error != 0;
}

uint16_t compare_attr(int k, uint16_t normal) {
    if (ed.compared.fd < 0 || ed.compared.unread) return normal;
    if (ed.window.unread && k >= ed.window.len) return normal; // not known to be filler
    bool here = k < ed.window.len, there = k < ed.compared.len;
    bool differs = here != there || (here && ed.window.bytes[k] != ed.compared.bytes[k]);
    if (!differs) return normal;
    return ed.text.segment == mono_segment ? attr_differs_mono : attr_differs_colour;
}
