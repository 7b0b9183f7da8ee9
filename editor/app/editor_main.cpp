// The interactive editor's start and end as the program's entry calls it: the file named
// on the command line or asked for below the usage lines, the file to compare with, the
// terminal taken over for the editing session and given back, and what the run tells on
// standard error when a write-back or a window's changes were lost.

#include "editor_main.h"

#include "compare_window.h"
#include "edited_file.h"
#include "editor_state.h"
#include "field_view.h"
#include "file_io.h"
#include "file_reports.h"
#include "key_input.h"
#include "main_loop.h"
#include "name_prompt.h"
#include "report_text.h"
#include "sector_window.h"
#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

static bool on_terminal() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
    fputs("quillmor: editing needs a terminal on standard input and output\n", stderr);
    return false;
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
static void edit_to_end(bool* dropped, uint64_t* at) {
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
        report_open_failure(ed.file.path, reason, stdout);
        return 1;
    }
    if (!on_terminal() || !term_open()) {
        close_file(ed.file.fd);
        return 1;
    }
    bool dropped = false;
    uint64_t dropped_at = 0;
    edit_to_end(&dropped, &dropped_at);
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
    report_open_failure(other, reason, stdout);
    return false;
}

// Edits path, named on the command line.
static int edit_named(const char* path) {
    if (strlen(path) >= path_capacity) {
        report_open_failure(path, strerror(ENAMETOOLONG), stdout);
        return 1;
    }
    strcpy(ed.file.path, path);
    return edit_file();
}

// Asks for the file to edit, below the usage lines.
static int edit_asked(const char* usage) {
    // A terminal the editor cannot draw on is refused before anything is asked.
    if (!on_terminal() || !term_usable()) return 1;
    printf("%sEnter File to Edit: ", usage);
    fflush(stdout);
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

int editor_main(const EditorStart& start) {
    reset_editor_state();
    if (!open_other(start.compare)) return 1;
    // A template named on the command line and refused ends the program before it starts;
    // the user's folder's are told on the screen.
    if (std::string refused = load_templates(start.templates); !refused.empty()) {
        fprintf(stderr, "quillmor: %s\n", refused.c_str());
        return 1;
    }
    return start.path != nullptr ? edit_named(start.path) : edit_asked(start.usage);
}
