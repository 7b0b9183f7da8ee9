// Runs the compare's scan of two files once, outside the editor: the benchmark's way of
// timing it against cmp. Usage: quillmor_compare_bench FILE OTHER
// Prints the offset of the first byte that differs, or "same" for files alike as far as
// the shorter one goes.

#include "diff_scan.h"
#include "file_io.h"

#include <cinttypes>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: quillmor_compare_bench FILE OTHER\n", stderr);
        return 2;
    }
    const char* reason = nullptr;
    int a = open_read_file(argv[1], &reason);
    int b = a >= 0 ? open_read_file(argv[2], &reason) : -1;
    if (a < 0 || b < 0) {
        fprintf(stderr, "%s\n", reason);
        return 1;
    }
    uint64_t la = file_length(a), lb = file_length(b), at = 0;
    int error = 0;
    if (find_in_pair(a, b, 0, la < lb ? la : lb, false, false, &at, &error))
        printf("%" PRIu64 "\n", at);
    else
        puts(error != 0 ? "error" : "same");
    return 0;
}
