// The dump's and patch mode's runs and their reports: what the dump and the patch tell
// of how they ended, turned into messages on standard error and an exit status.

#include "dump_report.h"

#include "cp437_terminal.h"
#include "file_io.h"
#include "file_reports.h"
#include "patch_mode.h"
#include "std_descriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Opens name for the dump (for reading) or patch mode (for update); -1 once a failure
// has been told on standard error.
static int open_for_mode(const char* name, bool update) {
    const char* reason = nullptr;
    int fd = update ? open_update_file(name, &reason) : open_read_file(name, &reason);
    if (fd < 0) report_open_failure(name, reason, stderr);
    return fd;
}

static int fail_reading_input(int error) {
    fprintf(stderr, "quillmor: error reading standard input: %s\n", strerror(error));
    return -1;
}

// Standard input read to its end into a file of no name, for the dump of "-": the dump
// then reads it as a file of that length, and memory stays small. -1 once a failure has
// been told on standard error.
static int standard_input_copy() {
    if (standard_descriptor_was_closed(STDIN_FILENO)) return fail_reading_input(EBADF);
    const char* reason = nullptr;
    int fd = open_unnamed_file(&reason);
    if (fd < 0) {
        fprintf(stderr, "quillmor: no temporary file for standard input: %s\n", reason);
        return -1;
    }
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return fd;
        const int error = got < 0 ? errno : write_all(fd, buf.data(), static_cast<size_t>(got));
        if (error == 0) continue;
        close_file(fd);
        if (got < 0) return fail_reading_input(error);
        fprintf(stderr, "quillmor: error writing standard input to a temporary file: %s\n",
                strerror(error));
        return -1;
    }
}

static void report_dump_write_failure(int error) {
    fprintf(stderr, "quillmor: error writing the dump: %s\n", strerror(error));
}

int dump_mode(const char* name, DumpOptions options, ColourChoice colour) {
    // Standard output closed at start-up stands on /dev/null: the dump would vanish there.
    if (standard_descriptor_was_closed(STDOUT_FILENO)) {
        report_dump_write_failure(EBADF);
        return 1;
    }
    int fd = strcmp(name, "-") == 0 ? standard_input_copy() : open_for_mode(name, false);
    if (fd < 0) return 1;
    options.format.colour = dump_in_colour(colour);
    options.format.utf8 = cp437_utf8_locale;
    DumpEnd end = dump_file(fd, name, options);
    close_file(fd);
    if (end.write_errno == EPIPE) return 0; // a reader that went away (| head) ends it quietly
    if (end.write_errno != 0) {
        report_dump_write_failure(end.write_errno);
        return 1;
    }
    if (end.read_errno != 0) {
        report_read_failure(name, end.failed_at, end.read_errno);
        return 1;
    }
    if (end.size_now != end.size) {
        fprintf(stderr,
                "quillmor: %s: the file changed size during the dump, from %llXh to %llXh bytes\n",
                name_for(name).c_str(), static_cast<unsigned long long>(end.size),
                static_cast<unsigned long long>(end.size_now));
        return 1;
    }
    return 0;
}

// What a write that failed midway left: the bytes written before it, durable or not.
static void report_written(const PatchEnd& end) {
    if (end.written == 0) {
        fputs("; nothing was written\n", stderr);
        return;
    }
    fprintf(stderr, "; %llu bytes from %llXh to %llXh were written before it",
            static_cast<unsigned long long>(end.written),
            static_cast<unsigned long long>(end.written_from),
            static_cast<unsigned long long>(end.written_to));
    if (end.unsynced == nullptr)
        fputs(" and made durable\n", stderr);
    else
        fprintf(stderr, " but could not be made durable: %s\n", end.unsynced);
}

// Why patching stopped, on standard error; the status.
static int report_patch_end(const char* name, const PatchEnd& end) {
    std::string shown = name_for(name);
    auto offset = static_cast<unsigned long long>(end.offset);
    auto line = static_cast<unsigned long long>(end.line);
    auto size = static_cast<unsigned long long>(end.size);
    switch (end.failure) {
    case PatchFailure::none: return 0;
    case PatchFailure::input_read:
        fprintf(stderr, "quillmor: error reading the dump: %s\n", strerror(end.error));
        break;
    case PatchFailure::malformed:
        fprintf(stderr, "quillmor: line %llu: %s\n", line, end.reason);
        break;
    case PatchFailure::overlap:
        fprintf(stderr,
                "quillmor: line %llu: offset %llXh lies inside the bytes of line %llu (%llXh to "
                "%llXh)\n",
                line, offset, static_cast<unsigned long long>(end.row_line),
                static_cast<unsigned long long>(end.row_from),
                static_cast<unsigned long long>(end.row_to - 1));
        break;
    case PatchFailure::other_size:
        fprintf(stderr,
                "quillmor: %s: line %llu: the dump is of a file of %llXh bytes, this one has "
                "%llXh bytes\n",
                shown.c_str(), line, static_cast<unsigned long long>(end.dump_size), size);
        break;
    case PatchFailure::past_end:
        fprintf(stderr,
                "quillmor: %s: line %llu: offset %llXh is past the end of the file (%llXh bytes)\n",
                shown.c_str(), line, offset, size);
        break;
    case PatchFailure::file_read: report_read_failure(name, end.offset, end.error); break;
    case PatchFailure::reserve:
        fprintf(stderr,
                "quillmor: %s: no room for the bytes that fill the hole at offset %llXh: %s; "
                "nothing was written\n",
                shown.c_str(), offset, end.reason);
        break;
    case PatchFailure::write:
        fprintf(stderr, "quillmor: %s: error writing at offset %llXh: %s", shown.c_str(), offset,
                end.reason);
        report_written(end);
        break;
    case PatchFailure::read_back:
        fprintf(stderr, "quillmor: %s: error writing at offset %llXh: %s\n", shown.c_str(), offset,
                end.reason);
        break;
    case PatchFailure::sync:
        fprintf(stderr, "quillmor: %s: the bytes written could not be made durable: %s\n",
                shown.c_str(), end.reason);
        break;
    }
    return 1;
}

// Patch mode: the dump on standard input written into the file, which must be writable.
int patch_mode(const char* name) {
    if (standard_descriptor_was_closed(STDIN_FILENO)) { // no dump to read: not an empty one
        fprintf(stderr, "quillmor: error reading the dump: %s\n", strerror(EBADF));
        return 1;
    }
    int fd = open_for_mode(name, true);
    if (fd < 0) return 1;
    PatchEnd end = patch_file(fd, STDIN_FILENO);
    close_file(fd);
    return report_patch_end(name, end);
}

int fields_mode(const char* name, const FieldDumpOptions& options,
                const std::vector<std::string>& templates) {
    if (standard_descriptor_was_closed(STDOUT_FILENO)) {
        report_dump_write_failure(EBADF);
        return 1;
    }
    TemplateLibrary lib = builtin_library();
    // The user's folder's refusals do not stop a listing by another template.
    add_template_folder(lib, user_template_folder());
    for (const std::string& t : templates)
        if (std::string refused = add_template_file(lib, t); !refused.empty()) {
            fprintf(stderr, "quillmor: %s\n", refused.c_str());
            return 1;
        }
    int fd = open_for_mode(name, false);
    if (fd < 0) return 1;
    FieldDumpEnd end = dump_fields(fd, lib, options, stdout);
    close_file(fd);
    const std::string shown = name_for(name);
    const auto at = static_cast<unsigned long long>(end.offset);
    switch (end.kind) {
    case FieldDumpEnd::whole: return 0;
    case FieldDumpEnd::ended:
        fprintf(stderr, "quillmor: %s: %s ends at %06llXh: %s\n", shown.c_str(), end.tmpl.c_str(),
                at, end.why.c_str());
        return 1;
    case FieldDumpEnd::no_template:
        fprintf(stderr, "quillmor: %s: no template applies at %06llXh\n", shown.c_str(), at);
        fprintf(stderr, "quillmor: --fields=NAME names one of: %s\n", template_names(lib).c_str());
        return 1;
    case FieldDumpEnd::unknown_name:
        fprintf(stderr, "quillmor: no template %s (there are: %s)\n", options.name.c_str(),
                template_names(lib).c_str());
        return 1;
    case FieldDumpEnd::read_failed: report_read_failure(name, end.offset, end.read_errno); return 1;
    case FieldDumpEnd::write_failed:
        if (end.write_errno == EPIPE) return 0;
        report_dump_write_failure(end.write_errno);
        return 1;
    }
    return 1;
}
