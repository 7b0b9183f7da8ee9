/*
 * Both failure reports pass the name through name_for, so it reads the same on either stream.
 */
#include "file_reports.h"

#include "cp437_terminal.h"
#include "report_text.h"

#include <cstring>

std::string name_for(const char* name) {
    return shown_name(name, cp437_utf8_locale);
}

void report_open_failure(const char* path, const char* reason, FILE* to) {
    fprintf(to, "Error opening File '%s'\n", name_for(path).c_str());
    // Flushed before the reason is written, so that the two lines keep their order when both
    // streams reach one terminal.
    fflush(to);
    fprintf(stderr, "quillmor: %s: %s\n", name_for(path).c_str(), reason);
}

void report_read_failure(const char* name, uint64_t offset, int error) {
    fprintf(stderr, "quillmor: %s: error reading at offset %llXh: %s\n", name_for(name).c_str(),
            static_cast<unsigned long long>(offset), strerror(error));
}
