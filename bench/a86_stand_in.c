/* A stand-in for the A86 assembler in the clean-build benchmark: it writes the module
 * named by its last argument, a few bytes, and does nothing else, so that what is
 * timed is the make tool and the process starts it pays for. */
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    FILE* module = fopen(argv[argc - 1], "wb");
    if (!module) return 1;
    fputs("module\n", module);
    return fclose(module) == 0 ? 0 : 1;
}
