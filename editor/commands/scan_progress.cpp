// A long scan's progress on row 22 and its stop by Esc, for the search and the compare.
// State: reads file, keys (Esc); changes nothing but the prompt area's row.

#include "scan_progress.h"

#include "editor_state.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "text_screen.h"

#include <cstdio>

uint64_t search_quiet_ns = 500000000;
constexpr uint64_t progress_every_ns = 250000000; // the row is rewritten four times a second

// Takes every key typed since the last look; true when Esc was among them. The others
// are dropped: they were typed at a search that had not ended, not at what comes next.
static bool esc_typed() {
    bool esc = false;
    while (uint16_t word = peek_key()) {
        esc = esc || (word & 0xFF) == key_esc;
        discard_key();
    }
    return esc;
}

// "DOING 002000h  50%   Esc stops": pos, and the share of [first, first + len) below it.
static void progress_text(const char* doing, uint64_t pos, uint64_t first, uint64_t len, char* out,
                          size_t cap) {
    uint64_t part = pos - first;
    unsigned percent =
        part >= len
            ? 100
            : static_cast<unsigned>(static_cast<double>(part) * 100 / static_cast<double>(len));
    snprintf(out, cap, "%s %06llXh %3u%%   Esc stops", doing, static_cast<unsigned long long>(pos),
             percent);
}

void search_progress_text(uint64_t pos, uint64_t size, char* out, size_t cap) {
    progress_text("Searching...", pos, 0, size, out, cap);
}

static void show_progress(const char* doing, uint64_t pos, uint64_t first, uint64_t len) {
    char text[80];
    progress_text(doing, pos, first, len, text, sizeof text);
    set_cursor(0, prompt_row);
    con_puts(text);
    show_screen_now();
}

bool long_work_goes_on(uint64_t begun, uint64_t* shown_at, const char* doing, uint64_t pos,
                       uint64_t first, uint64_t len) {
    uint64_t now = now_ns();
    if (now - begun < search_quiet_ns) return true;
    if (esc_typed()) return false;
    if (*shown_at == 0 || now - *shown_at >= progress_every_ns) {
        show_progress(doing, pos, first, len);
        *shown_at = now;
    }
    return true;
}

bool long_scan_goes_on(uint64_t begun, uint64_t* shown_at, uint64_t pos) {
    return long_work_goes_on(begun, shown_at, "Searching...", pos, 0, ed.file.size);
}
