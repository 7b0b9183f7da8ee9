// The compare as the user sees it: the prompt for the other file, and the way to the next
// or previous stretch of differing bytes, with its progress, its stop by Esc and its
// messages. The other file's window is compare_window's; the scan of the two files is
// diff_scan's.
// State: reads file, window; changes compared (compare_window), window (move_window, the
// save question), cursor, jumps (note_jump).

#include "compare.h"

#include "compare_window.h"

#include "cursor_moves.h"
#include "diff_scan.h"
#include "editor_state.h"
#include "file_io.h"
#include "jump_history.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "name_prompt.h"
#include "pane_geometry.h"
#include "scan_progress.h"
#include "sector_window.h"
#include "text_screen.h"

void compare_prompt() {
    AskedName asked;
    if (!ask_file_name("Enter Filename to compare with: ", asked)) return;
    const char* reason = nullptr;
    if (!asked.fits || !open_compare_file(asked.name, &reason)) return refuse_file_name(asked);
    read_compare_window(ed.window.offset);
    end_prompt();
}

// One search for a difference: the two lengths, and how it went.
struct DiffScan {
    uint64_t both;     // bytes both files have: the shorter one's length
    uint64_t longer;   // the longer one's length; every byte from both on differs
    uint64_t begun;    // when it began (now_ns)
    uint64_t shown_at; // when its progress was shown last, 0 before
    int error;         // errno of a read that failed
    bool stopped;      // Esc stopped it
};

constexpr uint64_t compare_step = 16 << 20; // between two looks at the keys
constexpr uint64_t no_place = UINT64_MAX;

// The first (backward: the last) place in [from, to), below both, where the files agree
// (equal) or differ, in steps between which a long search shows its progress.
static bool scan_steps(DiffScan* s, uint64_t from, uint64_t to, bool equal, bool backward,
                       uint64_t* at) {
    while (from < to) {
        bool last = to - from <= compare_step;
        uint64_t lo = backward && !last ? to - compare_step : from;
        uint64_t hi = !backward && !last ? from + compare_step : to;
        if (find_in_pair(ed.file.fd, ed.compared.fd, lo, hi, equal, backward, at, &s->error))
            return true;
        if (s->error != 0) return false;
        if (backward)
            to = lo;
        else
            from = hi;
        if (!long_scan_goes_on(s->begun, &s->shown_at, backward ? lo : hi)) {
            s->stopped = true;
            return false;
        }
    }
    return false;
}

// The first place at or after p where the files differ; no_place when none.
static uint64_t first_differing(DiffScan* s, uint64_t p) {
    uint64_t at = 0;
    if (p < s->both && scan_steps(s, p, s->both, false, false, &at)) return at;
    if (s->error != 0 || s->stopped) return no_place;
    uint64_t past = p > s->both ? p : s->both; // past the shorter file's end
    return past < s->longer ? past : no_place;
}

static uint64_t first_agreeing(DiffScan* s, uint64_t p) {
    uint64_t at = 0;
    return p < s->both && scan_steps(s, p, s->both, true, false, &at) ? at : no_place;
}

// The last place below p where the files differ (or with equal agree); no_place when none.
static uint64_t last_where(DiffScan* s, uint64_t p, bool equal) {
    if (p > s->longer) p = s->longer;
    if (p > s->both) {
        if (!equal) return p - 1;
        p = s->both;
    }
    uint64_t at = 0;
    return p > 0 && scan_steps(s, 0, p, equal, true, &at) ? at : no_place;
}

// The first byte of the first stretch of differing bytes that begins after c, or of the
// last one that begins before it.
static uint64_t difference_from(DiffScan* s, uint64_t c, bool backward) {
    if (backward) {
        uint64_t d = last_where(s, c, false);
        if (d == no_place) return no_place;
        uint64_t e = last_where(s, d, true);
        return s->error != 0 || s->stopped ? no_place : e == no_place ? 0 : e + 1;
    }
    uint64_t d = first_differing(s, c);
    if (d != c) return d;
    uint64_t e = first_agreeing(s, c + 1); // c itself differs: past its stretch
    return e == no_place ? no_place : first_differing(s, e);
}

static const char* difference_message(const DiffScan& s, uint64_t target, bool backward,
                                      uint64_t this_length) {
    if (s.error != 0 || ed.window.unread) return read_error_message;
    if (s.stopped) return "Search stopped.";
    if (target == no_place)
        return backward ? "No difference before this one." : "No more differences.";
    if (target < s.both) return "Bytes differ.";
    return this_length < s.longer ? "Past the end of this file: the other file is longer."
                                  : "Past the end of the other file: it is shorter.";
}

static void go_to_difference(bool backward) {
    begin_prompt(); // the editing cell: the search starts from its byte
    if (ed.compared.fd < 0) {
        put_message("No file to compare with: F8 names one.");
        return leave_prompt();
    }
    save_sector_prompt();
    restart_prompt();
    con_puts("Comparing...");
    show_screen_now();
    uint64_t a = file_length(ed.file.fd), b = file_length(ed.compared.fd);
    DiffScan s{a < b ? a : b, a < b ? b : a, now_ns(), 0, 0, false};
    uint64_t c = ed.window.offset + editing_place().index;
    uint64_t target = difference_from(&s, c, backward);
    // A difference past this file's end is shown on the first cell past it, or on its
    // last byte when that cell would begin a window of its own.
    uint64_t shown = target;
    if (target != no_place && target >= a && a > 0 && target % sector_size == 0) shown = a - 1;
    if (target != no_place) note_jump();
    go_to_offset(target == no_place ? ed.window.offset : shown, target != no_place);
    put_message(difference_message(s, target, backward, a));
}

void next_difference() {
    go_to_difference(false);
}

void prev_difference() {
    go_to_difference(true);
}
