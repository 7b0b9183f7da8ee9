#include "jump_history.h"

#include "pane_geometry.h"

#include <cstring>

static JumpPlace cursor_jump_place() {
    PanePlace p = ed.prompt.depth > 0 ? editing_place() : cursor_place();
    return {ed.window.offset + static_cast<uint64_t>(p.index), p.pane};
}

static bool same_place(const JumpPlace& a, const JumpPlace& b) {
    return a.offset == b.offset && a.pane == b.pane;
}

// Adds here after the last place, the oldest dropped when the list is full.
static void push_place(const JumpPlace& here) {
    auto& j = ed.jumps;
    if (j.count > 0 && same_place(j.places[j.count - 1], here)) return;
    if (j.count == jump_capacity) { // the oldest goes
        memmove(j.places, j.places + 1, (jump_capacity - 1) * sizeof j.places[0]);
        --j.count;
    }
    j.places[j.count++] = here;
}

void note_jump() {
    auto& j = ed.jumps;
    if (j.at < j.count) j.count = j.at; // the places ahead are another way now
    push_place(cursor_jump_place());
    j.at = j.count;
}

void forget_jumps() {
    ed.jumps.count = 0;
    ed.jumps.at = 0;
}

bool place_back(JumpPlace* to) {
    auto& j = ed.jumps;
    const JumpPlace here = cursor_jump_place();
    if (j.at >= j.count) { // not at a place of the list: it becomes the newest
        if (j.count == 0) return false;
        push_place(here);
        j.at = static_cast<uint16_t>(j.count - 1);
    }
    for (uint16_t i = j.at; i > 0; --i) {
        if (same_place(j.places[i - 1], here)) continue;
        j.at = static_cast<uint16_t>(i - 1);
        *to = j.places[j.at];
        return true;
    }
    return false;
}

bool place_forward(JumpPlace* to) {
    auto& j = ed.jumps;
    const JumpPlace here = cursor_jump_place();
    for (uint16_t i = static_cast<uint16_t>(j.at + 1); i < j.count; ++i) {
        if (same_place(j.places[i], here)) continue;
        j.at = i;
        *to = j.places[i];
        return true;
    }
    return false;
}
