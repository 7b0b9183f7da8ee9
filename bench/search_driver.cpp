// Runs the editor's own file search once, outside the editor: the benchmark's way of
// timing it against grep. Usage: quillmor_search_bench FILE HEXLIST [back|nocase]
// Prints the offset of the first occurrence after offset 0 (with back: the last one in
// the file; with nocase: the first after offset 0, letters in either case), or "not found".

#include "editor_state.h"
#include "file_io.h"
#include "find.h"
#include "reply_rules.h"

#include <cinttypes>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string way = argc == 4 ? argv[3] : "";
    if ((argc != 3 && argc != 4) || (argc == 4 && way != "back" && way != "nocase")) {
        fputs("usage: quillmor_search_bench FILE HEXLIST [back|nocase]\n", stderr);
        return 2;
    }
    reset_editor_state();
    const char* reason = nullptr;
    ed.file.fd = open_read_file(argv[1], &reason);
    if (ed.file.fd < 0) {
        fprintf(stderr, "%s: %s\n", argv[1], reason);
        return 1;
    }
    ed.file.size = file_length(ed.file.fd);
    ed.search.len = static_cast<uint16_t>(
        parse_byte_list(argv[2], ed.search.pattern, sizeof ed.search.pattern));
    ed.search.fold = way == "nocase";
    uint64_t hit = 0;
    bool back = way == "back";
    if (search_file(back ? ed.file.size : 1, &hit, nullptr, back))
        printf("%" PRIu64 "\n", hit);
    else
        puts("not found");
    return 0;
}
