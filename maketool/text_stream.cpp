#include "text_stream.h"

#include "dir_search.h"

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// Opens without blocking, so that a FIFO given as a name cannot stall the build.
static bool open_regular(const char* name, TextFile& text) {
    int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return false;
    }
    text = {file, false, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

bool open_text(const char* name, TextFile& text) {
    if (open_regular(name, text)) return true;
    if (std::string_view(name).find('/') != std::string_view::npos) return false;
    for (const std::string& other : names_ignoring_case(name))
        if (open_regular(other.c_str(), text)) return true;
    return false;
}

int text_getc(TextFile& text) {
    while (!text.ended) {
        int c = getc_unlocked(text.file);
        if (c == '\r') continue;
        if (c == EOF || c == 0x1A) break;
        return c;
    }
    text.ended = true;
    return EOF;
}

void close_text(TextFile& text) {
    if (text.file) fclose(text.file);
    text.file = nullptr;
    text.ended = true;
}
