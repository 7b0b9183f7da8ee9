/*
 * Runs a command in a detached tmux session and lets a test type into it, resize it and read its
 * screen. Input and queries become tmux command lines that go through a shell to a server private
 * to the object. Nothing reports when the program has reacted, so tests alternate between sending
 * keys and polling the captured screen until a condition holds. The latest capture is kept, and
 * failure messages print it without asking tmux again. The editor's own session adds the command
 * line and the first wait to this.
 */
#include "tmux_session.h"

#include "test_process.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>

// The arguments are shell text, so callers must quote whatever is not a plain word. A failing tmux
// does not throw: its error text comes back as the output, and callers that parse the result have
// to allow for that.
std::string TmuxSession::tmux(const std::string& args) {
    // tmux itself speaks UTF-8 whatever the environment the tests run in.
    return command_output("LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " " + args + " 2>&1");
}

TmuxSession::TmuxSession(int cols, int rows, const std::string& command,
                         const std::vector<std::string>& env) {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the sessions
    // within one program.
    socket_ = "quillmor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    // The session runs in a UTF-8 locale unless the test says otherwise.
    std::string settings = " -e LC_ALL=C.UTF-8 -e LANG=C.UTF-8";
    for (const std::string& e : env) settings += " -e " + shell_quote(e);
    // Our own configuration only: no status line, and the pane stays after the
    // command ends so that its last screen can still be read.
    std::string conf = "/tmp/" + socket_ + ".conf";
    FILE* f = fopen(conf.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write " + conf);
    fputs("set -g status off\nset -g remain-on-exit on\nset -g escape-time 0\n", f);
    fclose(f);
    tmux("-f " + conf + " new-session -d -s t -x " + std::to_string(cols) + " -y " +
         std::to_string(rows) + settings + " " + shell_quote(command));
    // The server reads its configuration once, as it starts, so the file is no longer needed.
    unlink(conf.c_str());
    // Asked while the server lives: after kill-server nobody could answer, and the destructor
    // needs the path. If tmux failed, this holds an error text instead, hence the destructor's
    // test for a leading slash.
    socket_path_ = format("#{socket_path}");
}

// The server leaves its socket file behind when it is killed; it goes too.
TmuxSession::~TmuxSession() {
    tmux("kill-server");
    if (!socket_path_.empty() && socket_path_[0] == '/') unlink(socket_path_.c_str());
}

void TmuxSession::paste(const std::string& text) {
    tmux("set-buffer -b quillmor-paste -- " + shell_quote(text));
    // With -p tmux adds the bracket codes only if the program in the pane has asked for bracketed
    // paste; -d drops the buffer afterwards.
    tmux("paste-buffer -p -d -b quillmor-paste -t t");
}

void TmuxSession::keys(const std::vector<std::string>& names) {
    std::string args = "send-keys -t t";
    for (const std::string& name : names) args += " " + name;
    tmux(args);
}

void TmuxSession::repeat(int count, const std::string& name) {
    tmux("send-keys -t t -N " + std::to_string(count) + " " + name);
}

void TmuxSession::bytes(const std::string& raw) {
    std::string args = "send-keys -t t -H";
    char hex[4];
    // Taken as unsigned char, since a negative char would be widened and print as ffffffxx.
    // "\033f" becomes " 1b 66": a space, two digits and the final null just fill hex.
    for (unsigned char b : raw) {
        snprintf(hex, sizeof hex, " %02x", b);
        args += hex;
    }
    tmux(args);
}

void TmuxSession::text(const std::string& literal) {
    // -l types the text as it is, so "Enter" would be five letters, not the key; -- lets it begin
    // with a dash, as "-more" does.
    tmux("send-keys -t t -l -- " + shell_quote(literal));
}

void TmuxSession::text_then_keys(const std::string& literal,
                                 const std::vector<std::string>& names) {
    // The backslash keeps the semicolon from the shell; tmux takes it as its own separator and
    // gets both commands in one call.
    std::string args = "send-keys -t t -l -- " + shell_quote(literal) + " \\; send-keys -t t";
    for (const std::string& name : names) args += " " + name;
    tmux(args);
}

void TmuxSession::resize(int cols, int rows) {
    tmux("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void TmuxSession::hang_up() {
    tmux("kill-session -t t");
}

std::vector<std::string> TmuxSession::screen(bool escapes) {
    // -N keeps trailing spaces, so a test can compare a row at its full width.
    std::string out = tmux(std::string("capture-pane -p -N -t t") + (escapes ? " -e" : ""));
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        rows.push_back(out.substr(start, nl - start));
    last_ = rows;
    return rows;
}

// The condition sees a fresh capture each time, and on success last_ is the very screen that met
// it. After ten seconds the result is false and last_ shows where things stood.
bool TmuxSession::wait_for(const std::function<bool(const std::vector<std::string>&)>& done,
                           bool escapes) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(screen(escapes))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool TmuxSession::wait_for_text(const std::string& needle) {
    return wait_for([&](const std::vector<std::string>& rows) {
        // Rows are searched one by one: a text that wraps onto the next row is not found.
        for (const std::string& row : rows)
            if (row.find(needle) != std::string::npos) return true;
        return false;
    });
}

std::string TmuxSession::dump() const {
    std::string text;
    for (const std::string& row : last_) text += row + "\n";
    return text;
}

std::pair<int, int> TmuxSession::cursor() {
    std::string out = tmux("display-message -p -t t '#{cursor_x} #{cursor_y}'");
    // Stays -1, -1, which is no place on the screen, if tmux gives no numbers.
    int x = -1, y = -1;
    sscanf(out.c_str(), "%d %d", &x, &y);
    return {x, y};
}

std::string TmuxSession::format(const std::string& spec) {
    std::string out = tmux("display-message -p -t t " + shell_quote(spec));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

int TmuxSession::pane_pid() {
    return std::stoi(format("#{pane_pid}"));
}

// Looks only among the direct children of the pane's process, so the editor must run under a shell
// that stays. Callers must check for -1 before kill(), where it would mean every process they may
// signal.
int editor_pid(TmuxSession& t) {
    std::string pids = command_output("pgrep -P " + std::to_string(t.pane_pid()) + " -x quillmor");
    int pid = -1;
    if (sscanf(pids.c_str(), "%d", &pid) != 1) pid = -1;
    return pid;
}

static std::string editor_command(const std::string& file, const std::string& after) {
    std::string command = std::string(QUILLMOR_BIN) + " " + shell_quote(file);
    return after.empty() ? command : command + "; " + after;
}

// The base starts the session first, then the wait fills started. A timeout does not throw, so
// tests must check started before typing.
EditorSession::EditorSession(int cols, int rows, const std::string& file, const std::string& shown,
                             const std::vector<std::string>& env, const std::string& after)
    : TmuxSession(cols, rows, editor_command(file, after), env), started(wait_for_text(shown)) {}
