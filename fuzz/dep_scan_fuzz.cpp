// VEMBRO's scan of a source and its link files. The input is cut at its 0xFF bytes into
// the files SRC.A86, A.A86, B.A86 and C.A86 (a file without its piece is absent) and an
// A86INC prefix, so that link words can name each other, in either case, in chains and
// in cycles. The scan must agree with a plain walk over the same texts in memory, and
// leave no file open.

#include "dep_scan.h"
#include "dir_names.h"
#include "fuzz_support.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* file_names[] = {"SRC.A86", "A.A86", "B.A86", "C.A86"};
constexpr size_t file_count = 4;

struct Texts {
    std::optional<std::string> file[file_count]; // each file's text, when it exists
    std::string include_prefix;
};

// A file's text as a DOS text stream gives it: no carriage returns, nothing past Ctrl-Z.
static std::string stream_text(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        if (c == 0x1A) break;
        if (c != '\r') text += c;
    }
    return text;
}

static Texts cut_input(const uint8_t* data, size_t size) {
    Texts t;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i <= file_count && !rest.empty(); ++i) {
        const size_t cut = rest.find('\xFF');
        const std::string_view piece = rest.substr(0, cut);
        if (i < file_count)
            t.file[i] = std::string(piece);
        else
            t.include_prefix = std::string(piece.substr(0, piece.find('\0')).substr(0, 63));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    return t;
}

static std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The words of one text in turn; only a name (the word after a keyword) has a limit.
struct Words {
    std::string text;
    size_t at = 0;
    enum Read { word, none, too_long };
    Read next(std::string& w, bool name = false) {
        while (at < text.size() && is_blank(text[at])) ++at;
        if (at == text.size()) return none;
        size_t end = at;
        while (end < text.size() && !is_blank(text[end])) ++end;
        if (name && end - at > 127) return too_long;
        w = text.substr(at, end - at);
        at = end;
        // A name is the word as far as a NUL, the end of the text it makes.
        w.resize(w.find('\0') == std::string::npos ? w.size() : w.find('\0'));
        return word;
    }
};

// A name the A86 command line cannot pass; a word holds no blank or tab to begin with.
static bool has_control(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// The file a link word opens: its exact name, else one that differs only in case.
static int file_named(const Texts& t, const std::string& name) {
    for (size_t i = 0; i < file_count; ++i)
        if (t.file[i] && name == file_names[i]) return static_cast<int>(i);
    for (size_t i = 0; i < file_count; ++i)
        if (t.file[i] && upper(name) == file_names[i]) return static_cast<int>(i);
    return -1;
}

struct Expected {
    ScanResult result;
    ScanLists lists;
    bool known = true; // false when a link word names a path, which only the file system knows
};

static Expected expected_scan(const Texts& t) {
    Expected e;
    if (!t.file[0]) {
        e.result = {ScanStop::source_missing, file_names[0]};
        return e;
    }
    Words words{stream_text(*t.file[0])};
    std::string file = file_names[0];
    bool read[file_count] = {true};
    auto stop = [&](ScanStop why, const std::string& name) {
        e.result = {why, name};
        return e;
    };
    for (std::string w;;) {
        auto r = words.next(w);
        if (r == Words::none) return e;
        const std::string keyword = upper(w);
        const bool include = keyword.find("#INCLUDE") != std::string::npos;
        if (!include && keyword.find("#LINK") == std::string::npos) continue;
        r = words.next(w, true);
        if (r == Words::too_long) return stop(ScanStop::name_too_long, file);
        if (r == Words::none) return e;
        if (include) {
            if (has_control(w)) return stop(ScanStop::include_unpassable, w);
            if (!e.lists.include_list.append(t.include_prefix + w + " "))
                return stop(ScanStop::include_list_full, w);
            continue;
        }
        if (w.find('!') != std::string::npos) return e;
        if (has_control(w)) return stop(ScanStop::link_unpassable, w);
        if (!e.lists.link_list.append(w + " ")) return stop(ScanStop::link_list_full, w);
        if (w.find('/') != std::string::npos) {
            e.known = false;
            return e;
        }
        const int next = file_named(t, w);
        if (next < 0) return stop(ScanStop::link_missing, upper(w));
        if (read[next]) return stop(ScanStop::link_cycle, w);
        read[next] = true;
        words = Words{stream_text(*t.file[next])};
        file = w;
    }
}

static void write_files(const Texts& t) {
    for (size_t i = 0; i < file_count; ++i) {
        if (t.file[i])
            write_whole_file(file_names[i], reinterpret_cast<const uint8_t*>(t.file[i]->data()),
                             t.file[i]->size());
        else
            remove(file_names[i]);
    }
    forget_current_dir(); // as after a build: the directory has changed
}

// From here on relative names mean the private directory: corpus, dictionary and
// artifact paths given to this fuzzer must be absolute (fuzz/run.sh gives them so).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_private_dir("dep_scan_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Texts t = cut_input(data, size);
    write_files(t);
    const int free_fd = lowest_free_fd();
    ScanLists lists;
    const ScanResult got = scan_module(file_names[0], t.include_prefix, lists);
    forget_current_dir(); // the listing's watch of the directory is the run's, not the scan's
    fuzz_check(lowest_free_fd() == free_fd, "no file left open");
    const Expected want = expected_scan(t);
    if (!want.known) return 0;
    fuzz_check(got.stop == want.result.stop, "how the scan ended");
    fuzz_check(got.name == want.result.name, "the name the end concerns");
    fuzz_check(lists.include_list.view() == want.lists.include_list.view(), "the include list");
    fuzz_check(lists.link_list.view() == want.lists.link_list.view(), "the link list");
    return 0;
}
