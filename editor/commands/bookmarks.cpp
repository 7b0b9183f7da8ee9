// State: reads file (its identity and size), window, cursor; changes bookmarks, window
// (move_window, the save question), cursor, jumps (note_jump).

#include "bookmarks.h"

#include "cursor_moves.h"

#include "editor_state.h"
#include "jump_history.h"
#include "key_input.h"
#include "pane_geometry.h"
#include "text_screen.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int letters = static_cast<int>(bookmark_letters);

// The edited file's bookmarks; nullptr when it has none and make is false, else a new
// entry (the oldest file's dropped when all are taken).
FileBookmarks* this_file(bool make) {
    EditorState::Bookmarks& b = ed.bookmarks;
    for (uint8_t i = 0; i < b.count; ++i)
        if (b.files[i].device == ed.file.device && b.files[i].inode == ed.file.inode)
            return &b.files[i];
    if (!make) return nullptr;
    if (b.count == bookmark_files) {
        memmove(&b.files[0], &b.files[1], sizeof b.files[0] * (bookmark_files - 1));
        --b.count;
    }
    b.files[b.count] = FileBookmarks{ed.file.device, ed.file.inode, {}, 0};
    return &b.files[b.count++];
}

unsigned long long shown(uint64_t n) {
    return static_cast<unsigned long long>(n);
}

// The letter typed after Alt-K or Alt-J, folded to lower case; 0 for Esc, Enter or an
// extended key, which cancel.
uint8_t read_letter_key() {
    uint8_t k = read_key();
    if (k == 0) {
        read_key();
        return 0;
    }
    if (k == key_esc || k == key_enter) return 0;
    return k >= 'A' && k <= 'Z' ? static_cast<uint8_t>(k + ('a' - 'A')) : k;
}

// Rows 22 and 23: the bookmarks in letter order, as many as fit, then how many there are.
void list_bookmarks() {
    static const FileBookmarks none{};
    const FileBookmarks* found = this_file(false);
    const FileBookmarks& f = found != nullptr ? *found : none;
    int count = std::popcount(f.set);
    if (count == 0) return put_message("No Bookmarks: Alt-K and a letter sets one.");
    char total[32];
    snprintf(total, sizeof total, "%d Bookmark%s", count, count == 1 ? "" : "s");
    std::string rows[2];
    int row = 0, listed = 0;
    for (int i = 0; i < letters && row < 2; ++i) {
        if (!(f.set & (1u << i))) continue;
        char entry[32];
        snprintf(entry, sizeof entry, "%c %06llXh", 'a' + i, shown(f.at[i]));
        // The last row keeps room for the count behind the entries.
        size_t need = rows[row].size() + (rows[row].empty() ? 0 : 2) + strlen(entry);
        size_t room = row == 1 ? screen_cols - 1 - strlen(total) - 6 : screen_cols - 1;
        if (need > room && ++row == 2) break;
        if (!rows[row].empty()) rows[row] += "  ";
        rows[row] += entry;
        ++listed;
    }
    std::string& last = rows[1].empty() ? rows[0] : rows[1];
    last += listed < count ? "  ...  " : "  ";
    last += total;
    put_message(rows[0].c_str());
    if (!rows[1].empty()) put_text_at(0, prompt_row + 1, rows[1].c_str());
}

} // namespace

void set_bookmark_prompt() {
    begin_prompt();
    con_puts("Bookmark to set (a-z): ");
    uint8_t letter = read_letter_key();
    uint64_t at = ed.window.offset + static_cast<uint64_t>(editing_place().index);
    end_prompt();
    if (letter == 0) return;
    if (letter < 'a' || letter > 'z') return put_message("Bookmarks are the letters a to z.");
    if (at >= ed.file.size) return put_message("Past the end of the File: no Bookmark set.");
    FileBookmarks* f = this_file(true);
    f->at[letter - 'a'] = at;
    f->set |= 1u << (letter - 'a');
    char text[64];
    snprintf(text, sizeof text, "Bookmark %c set at %06llXh.", letter, shown(at));
    put_message(text);
}

bool go_to_bookmark(char letter) {
    const FileBookmarks* f = this_file(false);
    int i = letter - 'a';
    char text[96];
    if (f == nullptr || i < 0 || i >= letters || !(f->set & (1u << i))) {
        end_prompt();
        snprintf(text, sizeof text, "No Bookmark %c: Alt-K %c sets it.", letter, letter);
        put_message(text);
        return false;
    }
    if (f->at[i] >= ed.file.size) {
        end_prompt();
        snprintf(text, sizeof text, "Bookmark %c at %06llXh is past the end (size %llXh)", letter,
                 shown(f->at[i]), shown(ed.file.size));
        put_message(text);
        return false;
    }
    note_jump();
    go_to_offset(f->at[i], true);
    return true;
}

void jump_bookmark_prompt() {
    begin_prompt();
    con_puts("Bookmark to go to (a-z, ? lists them): ");
    uint8_t letter = read_letter_key();
    if (letter == 0) return end_prompt();
    if (letter == '?') {
        end_prompt();
        return list_bookmarks();
    }
    if (letter < 'a' || letter > 'z') {
        end_prompt();
        return put_message("Bookmarks are the letters a to z.");
    }
    go_to_bookmark(static_cast<char>(letter));
}
