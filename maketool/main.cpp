// VEMBRO's entry: the locale, then the make driver, whose result is the exit status.

#include "make_driver.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

int main(int argc, char** argv) {
    setlocale(LC_CTYPE, ""); // the character set is all we ask of the locale
    const bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return make_driver_main(argc, argv, utf8);
}
