#include "editor_state.h"

#include "cp437_terminal.h"

#include <cstring>

EditorState ed;

void reset_editor_state() {
    ed = EditorState{};
    ed.cur_file = -1;
    ed.compare_file = -1;
    ed.access_mark = ' ';
    ed.pane = 'h';
    ed.video_segment = mono_segment;
    ed.text_attr = attr_prompt;
}

void make_display_name() {
    const char* base = strrchr(ed.file_path, '/');
    base = base != nullptr ? base + 1 : ed.file_path;
    // At most 12 characters fit the status row's file field.
    size_t n = cp437_from_locale(base, ed.display_name, 13);
    for (size_t i = 0; i < n; ++i)
        if (ed.display_name[i] >= 'a' && ed.display_name[i] <= 'z') ed.display_name[i] -= 'a' - 'A';
    while (n < 12) ed.display_name[n++] = ' ';
    ed.display_name[n] = 0;
}
