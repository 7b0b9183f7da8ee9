// A terminal for end-to-end tests: a private tmux server running one session of a
// fixed size, keys sent to it, and its screen read back as text.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TmuxSession {
  public:
    // Starts command (run by /bin/sh) in a session of cols x rows; env holds NAME=value
    // settings for it.
    TmuxSession(int cols, int rows, const std::string& command,
                const std::vector<std::string>& env = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Sends tmux key names (Enter, Escape, PageDown, F1, ...) or literal text.
    void keys(const std::vector<std::string>& names);
    void text(const std::string& literal);
    // Literal text and then keys, all in one burst.
    void text_then_keys(const std::string& literal, const std::vector<std::string>& names);
    void repeat(int count, const std::string& name); // one key sent count times
    // Sends raw bytes, exactly as given, as a terminal would write them to the program.
    void bytes(const std::string& raw);
    // Pastes text as the terminal pastes it: bracketed when the program asked for
    // that, line feeds sent as carriage returns.
    void paste(const std::string& text);
    void resize(int cols, int rows);
    // Ends the session as a terminal that goes away does: its programs get a hangup and
    // a terminal that is gone.
    void hang_up();

    // The visible screen, one string per row; with escapes, the SGR sequences too.
    std::vector<std::string> screen(bool escapes = false);

    // Waits until the screen satisfies done; false when it never did within a few
    // seconds (the last screen is then in last_screen()).
    bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done,
                  bool escapes = false);
    bool wait_for_text(const std::string& needle);
    const std::vector<std::string>& last_screen() const { return last_; }
    std::string dump() const; // the last screen, for failure messages

    // The cursor's cell.
    std::pair<int, int> cursor();

    // A value of the pane as tmux formats it, for example "#{alternate_on}".
    std::string format(const std::string& spec);

    // What a tmux command of the session's server prints ("show-buffer", say).
    std::string command(const std::string& args) { return tmux(args); }

    // The process id of the shell the session runs.
    int pane_pid();

  private:
    std::string tmux(const std::string& args);
    std::string socket_;
    std::string socket_path_;
    std::vector<std::string> last_;
};

// A session running the editor on file, with the settings env, and then the shell command
// after (when not empty), once the editor ends; it waits for the editor's first screen,
// which shows the text shown (the file's size, say). started tells whether it came.
class EditorSession : public TmuxSession {
  public:
    EditorSession(int cols, int rows, const std::string& file, const std::string& shown,
                  const std::vector<std::string>& env = {}, const std::string& after = "");
    bool started;
};

// The editor's process, a child of the session's shell; -1 when there is none.
int editor_pid(TmuxSession& t);

// What a session runs after the editor: its exit status ("status=N"), the terminal's line
// modes ("icanon echo" when they are back), then a pause that keeps the screen to read.
inline const std::string status_and_modes_after =
    "echo status=$?; stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo -e -icanon -e -echo "
    "| tr '\\n' ' '; echo; sleep 60";

// Whether row `row` of a screen starts with, or holds, text.
inline bool row_starts(const std::vector<std::string>& rows, size_t row, const std::string& text) {
    return rows.size() > row && rows[row].rfind(text, 0) == 0;
}
inline bool row_has(const std::vector<std::string>& rows, size_t row, const std::string& text) {
    return rows.size() > row && rows[row].find(text) != std::string::npos;
}
