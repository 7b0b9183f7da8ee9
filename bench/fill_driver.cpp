// Runs the editor's fill once, outside the editor: the file opened as the editor opens
// it, then the range write the fill command uses, block by block, each synced, read back
// and compared, with the undo record kept when the range is short enough to keep. The
// benchmark's way of timing it against dd. Usage: quillmor_fill_bench FILE OFFSET LENGTH
// HEXLIST (offset and length in hex). Prints "filled", or why it stopped.

#include "edited_file.h"
#include "editor_state.h"
#include "file_io.h"
#include "range_write.h"
#include "reply_rules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 5) {
        fputs("usage: quillmor_fill_bench FILE OFFSET LENGTH HEXLIST\n", stderr);
        return 2;
    }
    reset_editor_state();
    snprintf(ed.file.path, sizeof ed.file.path, "%s", argv[1]);
    const char* reason = nullptr;
    if (!open_edited_file(&reason)) {
        fprintf(stderr, "%s: %s\n", argv[1], reason);
        return 1;
    }
    uint8_t list[max_pattern_len];
    RangeWrite w{};
    w.start = strtoull(argv[2], nullptr, 16);
    w.len = strtoull(argv[3], nullptr, 16);
    w.pattern = list;
    w.pattern_len = parse_byte_list(argv[4], list, sizeof list);
    PastWrite record{write_fill, w.start, {}, {}};
    if (can_keep_write(w.len)) w.record = &record;
    if (w.pattern_len == 0 || !begin_range_write(w)) {
        fprintf(stderr, "not begun: %s\n", w.reason != nullptr ? w.reason : "no list");
        return 1;
    }
    while (w.done < w.len)
        if (!write_range_block(w)) {
            fprintf(stderr, "failed after %llx bytes: %s\n",
                    static_cast<unsigned long long>(w.done), w.reason);
            return 1;
        }
    puts("filled");
    close_file(ed.file.fd);
    return 0;
}
