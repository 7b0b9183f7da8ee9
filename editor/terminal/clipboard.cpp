// The terminal's clipboard: text handed to it with the sequence its terminfo entry names
// (Ms, "\E]52;%p1%s;%p2%s\007" on xterm and tmux), the text in Base64. It knows nothing of
// what the text is.

#include "terminal.h"
#include "terminal_state.h"

#include "base64_text.h"
#include "file_io.h"

#include <cstring>
#include <string>
#include <term.h>
#include <unistd.h>
#undef key_backspace
#undef key_enter

bool term_copy_to_clipboard(const char* text, size_t n) {
    const char* set_clipboard = cap_string("Ms");
    if (set_clipboard == nullptr) return false;
    std::string payload = base64_text(text, n);
    // "c": the clipboard, as against the primary selection.
    const char* sequence = tiparm(set_clipboard, "c", payload.c_str());
    if (sequence == nullptr) return false;
    // Between two updates of the screen curses holds nothing unsent, so the sequence
    // goes out whole between them.
    return write_all(STDOUT_FILENO, sequence, strlen(sequence)) == 0;
}
