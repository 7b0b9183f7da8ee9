#include "file_dump.h"

#include <cstdio>

int dump_mode(const char* option, const char*) {
    if (option[0] != 'd' && option[0] != 'D') {
        fputs("Wrong Option.\n", stdout);
        return 1;
    }
    fputs("quillmor: dump mode is not built yet\n", stderr);
    return 1;
}
