// QUILLMOR's entry: the command line, the file prompt, opening the file, and the
// editing session from taking the terminal over to giving it back.

#include "command_line.h"
#include "compare_window.h"
#include "cp437_terminal.h"
#include "dump_colour.h"
#include "dump_mode.h"
#include "edited_file.h"
#include "editor_state.h"
#include "file_io.h"
#include "key_input.h"
#include "main_loop.h"
#include "name_prompt.h"
#include "patch_mode.h"
#include "report_text.h"
#include "sector_window.h"
#include "std_descriptors.h"
#include "terminal.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

static const char version_line[] = "QUILLMOR V2.00\n";

static void print_usage() {
    printf("%s\n%s\nEnter File to Edit: ", version_line, invocation_lines);
    fflush(stdout);
}

// --help and --version answer on standard output; the status says whether it took the text.
static int print_and_end(bool help) {
    printf("%s", version_line);
    if (help) printf("\n%s", help_lines().c_str());
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

static bool on_terminal() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
    fputs("quillmor: editing needs a terminal on standard input and output\n", stderr);
    return false;
}

// name as every message outside the screen shows it, wherever the message goes.
static std::string name_for(const char* name) {
    return shown_name(name, cp437_utf8_locale);
}

// The editor's own start-up tells a failed open on standard output; the dump and patch
// modes, whose standard output is the dump alone, on standard error.
static void report_open_failure(const char* path, const char* reason, FILE* to = stdout) {
    fprintf(to, "Error opening File '%s'\n", name_for(path).c_str());
    fflush(to);
    fprintf(stderr, "quillmor: %s: %s\n", name_for(path).c_str(), reason);
}

static void report_read_failure(const char* name, uint64_t offset, int error) {
    fprintf(stderr, "quillmor: %s: error reading at offset %llXh: %s\n", name_for(name).c_str(),
            static_cast<unsigned long long>(offset), strerror(error));
}

// Opens name for the dump (for reading) or patch mode (for update); -1 once a failure
// has been told on standard error.
static int open_for_mode(const char* name, bool update) {
    const char* reason = nullptr;
    int fd = update ? open_update_file(name, &reason) : open_read_file(name, &reason);
    if (fd < 0) report_open_failure(name, reason, stderr);
    return fd;
}

static void report_dump_write_failure(int error) {
    fprintf(stderr, "quillmor: error writing the dump: %s\n", strerror(error));
}

static int dump_mode(const char* name, DumpOptions options, ColourChoice colour) {
    // Standard output closed at start-up stands on /dev/null: the dump would vanish there.
    if (standard_descriptor_was_closed(STDOUT_FILENO)) {
        report_dump_write_failure(EBADF);
        return 1;
    }
    int fd = open_for_mode(name, false);
    if (fd < 0) return 1;
    options.colour = dump_in_colour(colour);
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
static int patch_mode(const char* name) {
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

// After the screen is given back: a write-back that failed makes the run a failure.
static int report_lost_writes() {
    if (ed.lost.count == 0) return 0;
    fputs(lost_writes_line(name_for(ed.lost.path), ed.lost.offset, ed.lost.reason, ed.lost.count)
              .c_str(),
          stderr);
    return 1;
}

// Edits from the first window to the end. The user may also leave from the notice of a
// terminal too small for the screen, where no save question can be shown: the window's
// changes are then dropped, and *dropped tells whether it had any to offer, *at where.
static void run_editor(bool* dropped, uint64_t* at) {
    try {
        start_editing();
        main_loop();
        end_editing();
    } catch (const TerminalTooSmall&) {
        *dropped = window_has_savable_changes();
        *at = ed.window.stream_pos - ed.window.len;
        abandon_editing();
    }
}

// Opens ed.file.path and edits it to the end; returns the exit status.
static int edit_file() {
    const char* reason = nullptr;
    if (!open_edited_file(&reason)) {
        report_open_failure(ed.file.path, reason);
        return 1;
    }
    if (!on_terminal() || !term_open()) {
        close_file(ed.file.fd);
        return 1;
    }
    bool dropped = false;
    uint64_t dropped_at = 0;
    run_editor(&dropped, &dropped_at);
    term_close();
    if (dropped)
        fprintf(stderr,
                "quillmor: %s: the terminal is smaller than 80 x 24; the changes to the window "
                "at offset 0x%llX were dropped\n",
                name_for(ed.file.path).c_str(), static_cast<unsigned long long>(dropped_at));
    return report_lost_writes();
}

// The file to compare with (--compare OTHER), opened before anything else, for reading only.
static bool open_other(const char* other) {
    const char* reason = nullptr;
    if (other == nullptr || open_compare_file(other, &reason)) return true;
    report_open_failure(other, reason);
    return false;
}

// Edits path, named on the command line.
static int edit_named(const char* path) {
    if (strlen(path) >= path_capacity) {
        report_open_failure(path, strerror(ENAMETOOLONG));
        return 1;
    }
    strcpy(ed.file.path, path);
    return edit_file();
}

// Asks for the file to edit, below the usage lines.
static int edit_asked() {
    // A terminal the editor cannot draw on is refused before anything is asked.
    if (!on_terminal() || !term_usable()) return 1;
    print_usage();
    char line[path_capacity]; // a name as long as a path may be
    bool too_long = false;
    bool answered = term_prompt_line(line, sizeof line, &too_long);
    if (too_long) {
        printf("%s\n", name_too_long_text().c_str()); // nothing cut short is opened
        return 1;
    }
    if (!answered || first_word(line, ed.file.path, path_capacity) == 0) return 0;
    return edit_file();
}

int main(int argc, char** argv) {
    if (!open_standard_descriptors()) return 1;
    setlocale(LC_ALL, "");
    cp437_detect_locale();
    reset_editor_state();
    CommandLine line = read_command_line(argc - 1, argv + 1);
    switch (line.mode) {
    case RunMode::help: return print_and_end(true);
    case RunMode::version: return print_and_end(false);
    case RunMode::refused: fputs(line.refusal.c_str(), stderr); return 1;
    case RunMode::dump: return dump_mode(line.path, line.dump, line.colour);
    case RunMode::patch: return patch_mode(line.path);
    case RunMode::edit: return open_other(line.compare) ? edit_named(line.path) : 1;
    case RunMode::ask: return open_other(line.compare) ? edit_asked() : 1;
    }
    return 1;
}
