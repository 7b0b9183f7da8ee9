// The checksums: the digests run step by step between looks at the keys, and their
// rows. State: reads file, mark, window; changes sums (its own part) and the prompt rows.

#include "checksums.h"

#include "mark.h"
#include "scan_progress.h"

#include "editor_state.h"
#include "key_input.h"
#include "monotonic_clock.h"
#include "range_digest.h"
#include "screen_draw.h"
#include "sector_window.h"
#include "terminal.h"
#include "text_screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

static_assert(sizeof EditorState::Sums::hex / sizeof EditorState::Sums::hex[0] ==
              digest_kind_count);
static_assert(sizeof EditorState::Sums::hex[0] == digest_hex_cap);

static constexpr char doing[] = "Checksums...";

// "at 000100h-0001FFh", or "at 000100h" for an empty range.
static std::string at_text(uint64_t first, uint64_t len) {
    char span[48];
    if (len == 0)
        snprintf(span, sizeof span, "%06llXh", static_cast<unsigned long long>(first));
    else
        span_text(first, len, span, sizeof span);
    return std::string("at ") + span;
}

void checksum_rows(const char hex[4][65], uint64_t first, uint64_t len, int page,
                   char rows[2][81]) {
    std::string top, bottom;
    if (page == 0) {
        top = std::string("crc32 ") + hex[digest_crc32] + "  md5 " + hex[digest_md5];
        std::string at = "  " + at_text(first, len);
        if (top.size() + at.size() <= screen_cols) top += at;
        bottom = std::string("sha1 ") + hex[digest_sha1] + "  (Alt-H: sha256)";
    } else {
        top = std::string("sha256 ") + hex[digest_sha256];
        char count[40];
        snprintf(count, sizeof count, "of %llXh Bytes ", static_cast<unsigned long long>(len));
        bottom = count + at_text(first, len) + "  (Alt-H: crc32, md5, sha1)";
    }
    snprintf(rows[0], 81, "%.80s", top.c_str());
    snprintf(rows[1], 81, "%.80s", bottom.c_str());
}

// The characters of a screen row from its start, as many as text has: whether they are text.
static bool row_shows(int row, const char* text) {
    for (int col = 0; text[col] != 0; ++col)
        if (*video_cell(col, row) != static_cast<uint8_t>(text[col])) return false;
    return text[0] != 0;
}

static void show_page(int page) {
    ed.sums.page = static_cast<uint8_t>(page);
    checksum_rows(ed.sums.hex, ed.sums.first, ed.sums.len, page, ed.sums.rows);
    put_message(ed.sums.rows[0]);
    fill_rows(prompt_row + 1, prompt_row + 1, attr_prompt);
    put_text_at(0, prompt_row + 1, ed.sums.rows[1]);
}

// Whether the last checksums of this range still stand on rows 22 and 23, so that Alt-H
// turns their page instead of reading the range again.
static bool sums_on_screen(uint64_t first, uint64_t len) {
    return ed.sums.first == first && ed.sums.len == len && row_shows(prompt_row, ed.sums.rows[0]) &&
           row_shows(prompt_row + 1, ed.sums.rows[1]);
}

// The digests of the range, step by step; false when Esc stopped them (*stopped) or a
// read failed.
static bool run_digests(uint64_t first, uint64_t len, Digests* out, bool* stopped) {
    DigestRun run = start_digests(ed.file.fd, first, len, all_digests);
    uint64_t begun = now_ns(), shown_at = 0;
    *stopped = false;
    while (digest_step(run))
        if (!long_work_goes_on(begun, &shown_at, doing, first + run.done, first, len)) {
            *stopped = true;
            return false;
        }
    return finish_digests(run, out);
}

void checksum_range() {
    uint64_t first = 0, len = ed.file.size;
    if (ed.mark.set && !range_for_command(&first, &len)) return;
    if (sums_on_screen(first, len)) return show_page(1 - ed.sums.page);
    if (const char* why = digests_missing(all_digests)) {
        std::string text = why;
        text[0] = 'C';
        return put_message_rows(text.c_str());
    }
    begin_prompt();
    save_sector_prompt();
    restart_prompt();
    con_puts(doing);
    show_screen_now(); // a long run shows what it is doing
    Digests d{};
    bool stopped = false;
    bool done = run_digests(first, len, &d, &stopped);
    end_prompt();
    if (!done) {
        ed.sums.rows[0][0] = 0;
        return put_message(stopped ? "Checksums stopped." : read_error_message);
    }
    memcpy(ed.sums.hex, d.hex, sizeof ed.sums.hex);
    ed.sums.first = first;
    ed.sums.len = len;
    show_page(0);
    std::string lines = digest_lines(d, all_digests);
    term_copy_to_clipboard(lines.data(), lines.size());
}
