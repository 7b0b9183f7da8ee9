// Runs the checksums' digests once, outside the editor, as Alt-H and quillmor d --sum run
// them: one read of the file, every kind asked for digested alongside. The benchmark's way
// of timing them against the coreutils' sums. Usage: quillmor_digest_bench FILE KIND...
// (crc32, md5, sha1, sha256, or all). Prints "KIND DIGEST" lines.

#include "file_io.h"
#include "range_digest.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: quillmor_digest_bench FILE KIND... (crc32, md5, sha1, sha256, all)\n",
              stderr);
        return 2;
    }
    unsigned kinds = 0;
    for (int i = 2; i < argc; ++i) {
        uint8_t k = digest_by_name(argv[i]);
        if (strcmp(argv[i], "all") == 0)
            kinds = all_digests;
        else if (k < digest_kind_count)
            kinds |= 1u << k;
        else {
            fprintf(stderr, "no such digest: %s\n", argv[i]);
            return 2;
        }
    }
    const char* reason = nullptr;
    int fd = open_read_file(argv[1], &reason);
    if (fd < 0) {
        fprintf(stderr, "%s: %s\n", argv[1], reason);
        return 1;
    }
    Digests out{};
    int error = 0;
    if (!digest_range(fd, 0, file_length(fd), kinds, &out, &error)) {
        fprintf(stderr, "%s: %s\n", argv[1], strerror(error));
        return 1;
    }
    for (uint8_t k = 0; k < digest_kind_count; ++k)
        if (kinds & (1u << k)) printf("%s %s\n", digest_name(k), out.hex[k]);
    close_file(fd);
    return 0;
}
