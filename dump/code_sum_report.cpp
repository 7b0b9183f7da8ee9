/*
 * Lists part of a file as x86 instructions or prints the digests of a range of it, turning each
 * outcome into an exit status. Both modes open the file, measure it and refuse a start past its
 * end, then ask whether the library they need can be loaded before any work begins. Once open, the
 * descriptor is closed on every way out. A failure gives a message on standard error and status 1,
 * but a broken pipe on output counts as success.
 */
#include "code_sum_report.h"

#include "code_listing.h"
#include "file_io.h"
#include "file_reports.h"
#include "instruction_decode.h"
#include "range_digest.h"
#include "std_descriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// Standard output closed at start-up stands on /dev/null, where the lines would vanish;
// otherwise the file opened for reading. -1 once the failure was told.
static int open_for_lines(const char* name) {
    if (standard_descriptor_was_closed(STDOUT_FILENO)) {
        fprintf(stderr, "quillmor: error writing the lines: %s\n", strerror(EBADF));
        return -1;
    }
    const char* reason = nullptr;
    int fd = open_read_file(name, &reason);
    if (fd < 0) report_open_failure(name, reason, stderr);
    return fd;
}

// A start at or past the end (but for the end itself, an empty range) is told; false then.
static bool start_in_file(const char* name, uint64_t start, uint64_t size) {
    if (start <= size) return true;
    fprintf(stderr, "quillmor: %s: offset %llXh is past the end of the file (%llXh bytes)\n",
            name_for(name).c_str(), static_cast<unsigned long long>(start),
            static_cast<unsigned long long>(size));
    return false;
}

int code_listing_mode(const char* name, const DumpOptions& options, uint8_t mode) {
    int fd = open_for_lines(name);
    if (fd < 0) return 1;
    uint64_t size = file_length(fd);
    if (!start_in_file(name, options.start, size)) {
        close_file(fd);
        return 1;
    }
    if (const char* why = decoder_missing()) {
        fprintf(stderr, "quillmor: %s\n", why);
        close_file(fd);
        return 1;
    }
    if (mode >= code_mode_count) {
        uint8_t head[8];
        // read_at fills head before starting_code_mode is entered, and its count tells how many of
        // the 8 bytes a short file really gave.
        mode = starting_code_mode(head, read_at(fd, 0, head, sizeof head));
    }
    ListingEnd end = list_code(fd, options.start, options.length, options.has_length, mode);
    close_file(fd);
    if (end.write_errno == EPIPE) return 0; // a reader that went away (| head) ends it quietly
    if (end.write_errno != 0) {
        fprintf(stderr, "quillmor: error writing the lines: %s\n", strerror(end.write_errno));
        return 1;
    }
    if (end.read_errno != 0) {
        report_read_failure(name, end.failed_at, end.read_errno);
        return 1;
    }
    return 0;
}

int sum_mode(const char* name, const DumpOptions& options, unsigned kinds) {
    int fd = open_for_lines(name);
    if (fd < 0) return 1;
    uint64_t size = file_length(fd);
    uint64_t first = options.start;
    // Clamped to 0, as size - first would wrap round to a huge length for a start past the end.
    uint64_t len = first <= size ? size - first : 0;
    bool fits = start_in_file(name, first, size);
    // Compared with what is left, since first + length could overflow: in a file of 100h bytes, a
    // start of F0h leaves 10h, so a length of 20h is refused.
    if (fits && options.has_length && options.length > len) {
        fprintf(stderr,
                "quillmor: %s: %llXh bytes from offset %llXh pass the end of the file (%llXh "
                "bytes)\n",
                name_for(name).c_str(), static_cast<unsigned long long>(options.length),
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(size));
        fits = false;
    }
    const char* why = fits ? digests_missing(kinds) : nullptr;
    if (why != nullptr) fprintf(stderr, "quillmor: %s\n", why);
    if (!fits || why != nullptr) {
        close_file(fd);
        return 1;
    }
    if (options.has_length) len = options.length;
    Digests d{};
    int read_errno = 0;
    uint64_t reached = 0;
    bool done = digest_range(fd, first, len, kinds, &d, &read_errno, &reached);
    close_file(fd);
    if (!done) {
        // reached grows only by whole blocks, so the offset told is the start of the block that
        // failed: 100000h past first when the second one does.
        report_read_failure(name, first + reached, read_errno != 0 ? read_errno : EIO);
        return 1;
    }
    // Built only after the whole range was digested, so a failed read prints no digest at all.
    std::string lines = digest_lines(d, kinds);
    int error = write_all(STDOUT_FILENO, lines.data(), lines.size());
    if (error != 0 && error != EPIPE) {
        fprintf(stderr, "quillmor: error writing the lines: %s\n", strerror(error));
        return 1;
    }
    return 0;
}
