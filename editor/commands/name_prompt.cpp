// The question for a file's name, and its refusal, as F5 and F8 ask it.
// State: reads nothing of the record but the prompt area; changes nothing.

#include "name_prompt.h"

#include "cp437_terminal.h"
#include "key_input.h"
#include "text_screen.h"

#include <string>

std::string name_too_long_text() {
    return "Name too long: at most " + std::to_string(path_capacity - 1) + " characters";
}

std::string with_name_within_row(const std::string& before, const char* name,
                                 const std::string& after) {
    constexpr size_t least = 12; // "..." and the name's last characters
    const std::string whole = name;
    size_t around = before.size() + after.size();
    const size_t row = screen_cols;
    size_t room = around < row ? row - around : 0;
    if (whole.size() <= room || whole.size() <= least) return before + whole + after;
    if (room < least) room = least;
    return before + "..." + whole.substr(whole.size() - (room - 3)) + after;
}

bool ask_file_name(const char* question, AskedName& asked) {
    begin_prompt();
    con_puts(question);
    bool too_long = false;
    if (input_cancelled() || read_name(asked.typed, sizeof asked.typed, &too_long) == 0) {
        end_prompt();
        if (too_long) put_message(name_too_long_text().c_str());
        return false;
    }
    // typed in CP437, opened in the locale's
    asked.fits = cp437_to_locale(asked.typed, asked.name, sizeof asked.name);
    return true;
}

void refuse_file_name(const AskedName& asked) {
    restart_prompt();
    con_puts("Error opening File '");
    con_puts(asked.typed);
    con_puts("'\n");
    leave_prompt();
}
