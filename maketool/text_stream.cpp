#include "text_stream.h"

#include "dir_names.h"

#include <fcntl.h>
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
    NameSpellings spellings{name};
    while (const char* spelling = next_spelling(spellings))
        if (open_regular(spelling, text)) return true;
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
