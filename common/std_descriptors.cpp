#include "std_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

static bool was_closed[3]; // standard input, output and error, as the program found them

bool open_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        was_closed[fd] = true;
        int opened = open("/dev/null", O_RDWR); // the lowest free number: fd itself
        if (opened == fd) continue;
        if (opened >= 0) close(opened);
        return false;
    }
    return true;
}

bool standard_descriptor_was_closed(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO && was_closed[fd];
}
