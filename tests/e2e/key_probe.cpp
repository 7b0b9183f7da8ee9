// Reads keys through the editor's terminal backend, as the editor does, and writes each
// key's BIOS word in hex, one a line, to the file its argument names, until a 'q' comes:
// for the test that sends every form of every key under each terminal type.

#include "editor_state.h"
#include "terminal.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    setlocale(LC_ALL, "");
    reset_editor_state();
    if (!term_open()) return 2;
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        term_close();
        return 2;
    }
    for (uint16_t key; (key = term_wait_key()) != 'q';) {
        fprintf(out, "%04X\n", key);
        fflush(out);
    }
    fclose(out);
    term_close();
    return 0;
}
