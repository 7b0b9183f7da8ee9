/* A stand-in for the A86 assembler in the clean-build benchmark: it writes the module
 * named by its last argument, a few bytes, and does nothing else, so that what is
 * timed is the make tool and the process starts it pays for. A86_WRITE=other writes
 * the module with its extension in another case (FOO.Com for FOO.COM); A86_WRITE=none
 * writes nothing and still exits with status 0. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* write = getenv("A86_WRITE");
    if (write && strcmp(write, "none") == 0) return 0;
    char* name = argv[argc - 1];
    char* dot = strrchr(name, '.');
    if (write && strcmp(write, "other") == 0 && dot && dot[1])
        for (char* c = dot + 2; *c; ++c) *c = (char)tolower((unsigned char)*c);
    FILE* module = fopen(name, "wb");
    if (!module) return 1;
    fputs("module\n", module);
    return fclose(module) == 0 ? 0 : 1;
}
