/*
 * Holds the editor's one state record, puts it back to its starting values, and derives the status
 * row's fixed-width file name from the path.
 */
#include "editor_state.h"

#include "cp437_terminal.h"

#include <cstring>

EditorState ed;

void reset_editor_state() {
    ed = EditorState{};
    // Zeroing alone would leave 0 here, which is a valid descriptor, so "none open" needs -1.
    ed.file.fd = -1;
    ed.compared.fd = -1;
    ed.file.access_mark = ' ';
    ed.cursor.pane = 'h';
    ed.text.segment = mono_segment;
    ed.text.attr = attr_prompt;
}

void make_display_name() {
    const char* base = strrchr(ed.file.path, '/');
    base = base != nullptr ? base + 1 : ed.file.path;
    // At most 12 characters fit the status row's file field.
    size_t n = cp437_from_locale(base, ed.file.display_name, 13);
    // With path "a/disk.img", the name ends as "DISK.IMG" and four blanks.
    for (size_t i = 0; i < n; ++i)
        if (ed.file.display_name[i] >= 'a' && ed.file.display_name[i] <= 'z')
            ed.file.display_name[i] -= 'a' - 'A';
    while (n < 12) ed.file.display_name[n++] = ' ';
    ed.file.display_name[n] = 0;
}
