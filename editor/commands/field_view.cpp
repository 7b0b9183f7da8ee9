#include "field_view.h"

#include "bytes_at.h"
#include "cursor_moves.h"
#include "editor_state.h"
#include "field_state.h"
#include "jump_history.h"
#include "key_input.h"
#include "pane_geometry.h"
#include "sector_window.h"
#include "template_choice.h"
#include "text_screen.h"
#include "write_history.h"

#include <algorithm>
#include <cstring>

FieldState fields;

static ByteSource edited_bytes() {
    ByteSource s;
    s.length = ed.file.size;
    s.read = bytes_at; // the bytes as edited: the window's own, the file's elsewhere
    return s;
}

// The built-ins are parsed when first needed, when the choice at an open takes one or Alt-T
// asks, not at start-up: their parse is most of the start-up's heap, and most files match
// none. The user's templates, read at start, keep the places they take among them.
static void take_builtins() {
    if (fields.builtins_in) return;
    fields.builtins_in = true;
    TemplateLibrary lib = builtin_library();
    add_templates(lib, std::move(fields.library));
    fields.library = std::move(lib);
}

std::string load_templates(const std::vector<std::string>& files) {
    fields.library = TemplateLibrary{};
    fields.builtins_in = false;
    fields.refused = add_template_folder(fields.library, user_template_folder());
    for (const std::string& f : files)
        if (std::string r = add_template_file(fields.library, f); !r.empty()) return r;
    return {};
}

static void apply(const Template& t, uint64_t base) {
    fields.applied.push_back(make_structure(t, edited_bytes(), base));
}

void tell_refused_templates() {
    if (fields.refused.empty()) return;
    std::string text = fields.refused[0];
    if (fields.refused.size() > 1)
        text += " (and " + std::to_string(fields.refused.size() - 1) + " more)";
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    put_message(text.c_str());
    fields.refused.clear();
}

void choose_templates_at_open() {
    fields.applied.clear();
    fields.read_offset = UINT64_MAX;
    if (template_sites(edited_bytes()).empty()) return; // no built-in's signature stands
    take_builtins();
    for (const TemplatePlace& p : choose_templates(fields.library, edited_bytes()))
        apply(*p.tmpl, p.base);
}

// Drops what the structures decoded when the bytes they read may have changed: the
// window moved, a byte of it was typed over, the file's size is another, or a write of
// the session (a saved window, a fill, a paste, or one taken back) came since.
static void notice_changed_bytes() {
    const PastWrite* w = last_past_write();
    const uint64_t w_offset = w ? w->offset : 0, w_len = w ? w->after.size() : 0;
    if (fields.read_offset == ed.window.offset && fields.read_len == ed.window.len &&
        fields.read_size == ed.file.size && fields.read_write == w &&
        fields.read_write_offset == w_offset && fields.read_write_len == w_len &&
        memcmp(fields.read_bytes, ed.window.bytes, sector_size) == 0)
        return;
    for (Structure& s : fields.applied) {
        s.source = edited_bytes();
        forget_bytes(s);
    }
    fields.read_offset = ed.window.offset;
    fields.read_len = ed.window.len;
    fields.read_size = ed.file.size;
    fields.read_write = w;
    fields.read_write_offset = w_offset;
    fields.read_write_len = w_len;
    memcpy(fields.read_bytes, ed.window.bytes, sector_size);
}

static uint64_t cursor_offset() {
    return ed.window.offset + static_cast<uint64_t>(cursor_place().index);
}

// The automatic choice, made again whenever another file is being edited.
static void follow_the_file() {
    if (fields.chosen_fd == ed.file.fd && fields.chosen_device == ed.file.device &&
        fields.chosen_inode == ed.file.inode)
        return;
    fields.chosen_fd = ed.file.fd;
    fields.chosen_device = ed.file.device;
    fields.chosen_inode = ed.file.inode;
    choose_templates_at_open();
}

// The field under the cursor and its row's text.
static void find_shown_field(bool view_on) {
    char* out = fields.row;
    fields.shown_len = 0;
    out[0] = 0;
    follow_the_file();
    if (!view_on) return;
    notice_changed_bytes();
    const uint64_t at = cursor_offset();
    if (fields.applied.empty()) {
        format_field_row(FieldRowCase::no_template, at, nullptr, nullptr, out);
        return;
    }
    std::string problem;
    for (Structure& s : fields.applied) {
        if (const auto f = field_at(s, at)) {
            fields.shown_first = f->offset;
            fields.shown_len = f->size;
            format_field_row(FieldRowCase::field, at, &*f, nullptr, out);
            return;
        }
        if (!s.problem.empty() && problem.empty()) problem = s.tmpl->id + ": " + s.problem;
    }
    if (!problem.empty())
        format_field_row(FieldRowCase::refused, at, nullptr, problem.c_str(), out);
    else
        format_field_row(FieldRowCase::no_field, at, nullptr, nullptr, out);
}

bool update_field_view(bool view_on) {
    const uint64_t first = fields.shown_first, len = fields.shown_len;
    find_shown_field(view_on);
    return fields.shown_len != len || (len != 0 && fields.shown_first != first);
}

void apply_template_prompt() {
    follow_the_file();
    take_builtins();
    begin_prompt();
    const std::string question = "Template (" + template_names(fields.library) + ", none): ";
    con_puts(question.c_str());
    char reply[128];
    if (input_cancelled() || read_token(reply, sizeof reply) == 0) return end_prompt();
    end_prompt();
    if (strcmp(reply, "none") == 0) {
        fields.applied.clear();
        return;
    }
    const Template* t = find_template(fields.library, reply);
    if (!t) {
        const std::string refusal = std::string("No template ") + reply;
        return put_message(refusal.c_str());
    }
    fields.applied.clear();
    fields.read_offset = UINT64_MAX;
    apply(*t, cursor_offset());
}

void move_to_field_start(uint64_t offset) {
    if (offset >= ed.file.size) return;
    note_jump(); // Alt-O comes back here
    const uint64_t sector = offset & ~static_cast<uint64_t>(sector_size - 1);
    if (sector != ed.window.offset) move_window(sector);
    if (ed.window.offset == sector) cursor_to_byte(static_cast<int>(offset % sector_size));
}

std::optional<FieldTarget> position_under_cursor() {
    follow_the_file();
    notice_changed_bytes();
    const uint64_t at = cursor_offset();
    for (Structure& s : fields.applied)
        if (field_at(s, at)) return position_from_field(s, at);
    return std::nullopt;
}

void next_field() {
    follow_the_file();
    notice_changed_bytes();
    const uint64_t at = cursor_offset();
    std::optional<uint64_t> best;
    for (Structure& s : fields.applied)
        if (const auto n = next_field_start(s, at); n && (!best || *n < *best)) best = n;
    if (best) move_to_field_start(*best);
}

void previous_field() {
    follow_the_file();
    notice_changed_bytes();
    const uint64_t at = cursor_offset();
    std::optional<uint64_t> best;
    for (Structure& s : fields.applied)
        if (const auto p = previous_field_start(s, at); p && (!best || *p > *best)) best = p;
    if (best) move_to_field_start(*best);
}
