// VEMBRO's entry: the standard descriptors, the locale, then the make driver, whose result is the
// exit status.

#include "cp437_utf8.h"
#include "make_driver.h"
#include "std_descriptors.h"

#include <clocale>

int main(int argc, char** argv) {
    // A descriptor 0, 1 or 2 left closed by the caller would be taken by the next file
    // opened, a source or a module, and the messages or the assembler's output meant for
    // it would go into that file.
    if (!open_standard_descriptors()) return 255;
    setlocale(LC_CTYPE, ""); // the character set is all we ask of the locale
    return make_driver_main(argc, argv, locale_is_utf8());
}
