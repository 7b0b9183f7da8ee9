// The library of templates: the built-ins' text from the generated table, the user's
// from their files.
#include "template_library.h"

#include "template_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A file of exactly 1048576 bytes still passes; the type is that of st_size, so the two compare
// without a sign change.
constexpr off_t template_file_max = 1 << 20; // a .ksy larger than this is not a template

// Keeps ids unique in the library. A replacement takes the old one's position, and the old
// template is destroyed, so pointers that find_template gave for it must no longer be used.
void put(TemplateLibrary& lib, std::unique_ptr<Template> t) {
    for (auto& have : lib.templates)
        if (have->id == t->id) {
            have = std::move(t);
            return;
        }
    lib.templates.push_back(std::move(t));
}

} // namespace

TemplateLibrary builtin_library() {
    TemplateLibrary lib;
    for (size_t i = 0; i < builtin_template_count; ++i) {
        const BuiltinTemplateText& b = builtin_template_texts[i];
        TemplateLoad l = load_template(b.text, std::string(b.name) + ".ksy");
        if (l.tmpl) put(lib, std::move(l.tmpl));
    }
    return lib;
}

void add_templates(TemplateLibrary& lib, TemplateLibrary&& more) {
    for (auto& t : more.templates) put(lib, std::move(t));
    // Only null pointers are left after the moves, and put() would dereference them if more were
    // used again.
    more.templates.clear();
}

std::string add_template_file(TemplateLibrary& lib, const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path + ": " + strerror(errno);
    // Checked before opening, since opening a pipe could block. stat follows links, so a link to a
    // regular file is accepted.
    if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
    if (st.st_size > template_file_max) return path + ": too large for a template";
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": " + strerror(errno);
    std::ostringstream text;
    text << in.rdbuf();
    TemplateLoad l = load_template(text.str(), path);
    // The loader was given the path, so its error already starts with it.
    if (!l.tmpl) return l.error;
    put(lib, std::move(l.tmpl));
    return {};
}

std::vector<std::string> add_template_folder(TemplateLibrary& lib, const std::string& dir) {
    std::vector<std::string> refusals;
    DIR* d = opendir(dir.c_str());
    if (!d) return refusals;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        // A file called just .ksy is skipped. A folder whose name ends so is passed on and comes
        // back as a refusal.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ksy") == 0) names.push_back(n);
    }
    closedir(d);
    // readdir promises no order; sorted, two files of one id always resolve the same way, the
    // later name winning.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string r = add_template_file(lib, dir + "/" + n);
        if (!r.empty()) refusals.push_back(std::move(r));
    }
    return refusals;
}

std::string user_template_folder() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/quillmor/templates";
    const char* home = getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/quillmor/templates";
    return {};
}

// The library keeps ownership of what is returned.
const Template* find_template(const TemplateLibrary& lib, std::string_view id) {
    for (const auto& t : lib.templates)
        if (t->id == id) return t.get();
    return nullptr;
}

std::string template_names(const TemplateLibrary& lib) {
    std::string out;
    for (const auto& t : lib.templates) {
        if (!out.empty()) out += ' ';
        out += t->id;
    }
    return out;
}
