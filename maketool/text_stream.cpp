/*
 * Opens a name in whichever spelling first yields a regular file and hands out its characters one
 * at a time. open_text fills the TextFile through open_regular, text_getc reads from it until the
 * text is over, and close_text ends it.
 */
#include "text_stream.h"

#include "dir_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens without blocking, so that a FIFO given as a name cannot stall the build.
static bool open_regular(const char* name, TextFile& text) {
    int fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        text.error = errno;
        return false;
    }
    struct stat st;
    const bool got_type = fstat(fd, &st) == 0;
    if (!got_type || !S_ISREG(st.st_mode)) {
        text.error = !got_type ? errno : S_ISDIR(st.st_mode) ? EISDIR : not_regular;
        close(fd);
        return false;
    }
    // Only the open had to be non-blocking; the reads that follow use the ordinary mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        text.error = errno;
        close(fd);
        return false;
    }
    text = {file, false, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), 0};
    return true;
}

bool open_text(const char* name, TextFile& text) {
    NameSpellings spellings{name};
    int error = 0; // why the name as written did not open: the one worth telling
    while (const char* spelling = next_spelling(spellings)) {
        if (open_regular(spelling, text)) return true;
        if (error == 0) error = text.error;
    }
    // Each failed spelling overwrote text.error, so the first failure is put back here.
    text.error = error;
    return false;
}

std::string open_error_text(int error) {
    return error == not_regular ? "not a regular file" : strerror(error);
}

int text_getc(TextFile& text) {
    while (!text.ended) {
        int c = getc_unlocked(text.file);
        if (c == '\r') continue;
        if (c == EOF || c == 0x1A) break;
        return c;
    }
    // Remembered, so that a further call returns EOF again instead of reading on past the Ctrl-Z.
    text.ended = true;
    return EOF;
}

void close_text(TextFile& text) {
    if (text.file) fclose(text.file);
    text.file = nullptr;
    text.ended = true;
}
