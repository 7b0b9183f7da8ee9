// VEMBRO's entry: the standard descriptors, the locale, then the make driver, whose result is the
// exit status.

#include "make_driver.h"

#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>

// A descriptor 0, 1 or 2 left closed by the caller would be taken by the next file
// opened, a source or a module, and the messages or the assembler's output meant for
// it would go into that file; /dev/null takes its place first.
static bool open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (!open_standard_descriptors()) return 255;
    setlocale(LC_CTYPE, ""); // the character set is all we ask of the locale
    const bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return make_driver_main(argc, argv, utf8);
}
