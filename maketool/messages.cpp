/*
 * Sends the run's text straight to its stream or, while a holder is set, into that holder's list,
 * from which release_lines later replays it through the same functions. Text is held raw and
 * escaped when it is written, so a held line comes out as it would have at once. Failed stdio
 * writes and flushes leave the first errno of their stream in a static, and output_failed turns
 * the two into the answer for the whole run.
 */
#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

static bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

static std::string escaped_line(std::string_view text) {
    std::string line;
    for (const char ch : text) {
        // Unsigned, because where char is signed a byte from 0x80 up, as in a UTF-8 name, would be
        // negative and pass for one below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        if (!is_control(c)) {
            line += ch;
            continue;
        }
        // Four characters and the NUL: byte 0x1B becomes \x1B.
        char hex[5];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        line += hex;
    }
    line += '\n';
    return line;
}

// The errno of the first failed write to standard output and to standard error; 0 while
// every write went through.
static int stdout_error = 0;
static int stderr_error = 0;

// A later error does not replace the first. An errno of 0 is kept as EIO, since 0 here stands for
// no failure.
static void note_failure(FILE* stream, int error) {
    int& noted = stream == stdout ? stdout_error : stderr_error;
    if (noted == 0) noted = error != 0 ? error : EIO;
}

static void write_to(FILE* stream, std::string_view text) {
    // Cleared first, so that a short write that sets no errno is not told with a stale reason.
    errno = 0;
    if (fwrite(text.data(), 1, text.size(), stream) != text.size()) note_failure(stream, errno);
}

static HeldLines* holding = nullptr;

void hold_lines(HeldLines* held) {
    holding = held;
}

HeldLines* holding_lines() {
    return holding;
}

// True when the line went into the lines held back.
static bool held_back(bool to_error, bool relayed, std::string_view text) {
    if (!holding) return false;
    holding->lines.push_back({to_error, relayed, std::string(text)});
    return true;
}

void output_text(std::string_view text) {
    write_to(stdout, text);
}

void output_line(std::string_view text) {
    if (held_back(false, false, text)) return;
    write_to(stdout, escaped_line(text));
}

void relay_output(bool to_error, std::string_view text) {
    if (held_back(to_error, true, text)) return;
    // write goes past stdio's buffer; text still waiting there would come out after A86's.
    flush_output();
    const int fd = to_error ? STDERR_FILENO : STDOUT_FILENO;
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        text.remove_prefix(static_cast<size_t>(put));
    }
}

void flush_output() {
    errno = 0;
    if (fflush(stdout) != 0) note_failure(stdout, errno);
}

void error_line(std::string_view text) {
    if (held_back(true, false, text)) return;
    flush_output();
    write_to(stderr, escaped_line(text));
}

void release_lines(HeldLines& held) {
    HeldLines* was = holding;
    // Nothing may be held during the replay: the calls below would append to a list again, perhaps
    // the very one being walked.
    holding = nullptr;
    for (const HeldLines::Line& line : held.lines) {
        if (line.relayed)
            relay_output(line.to_error, line.text);
        else if (line.to_error)
            error_line(line.text);
        else
            output_line(line.text);
    }
    held.lines.clear();
    holding = was;
}

bool output_failed() {
    // Buffered text may fail only when flushed, so this comes before stdout_error is read.
    flush_output();
    if (stdout_error != 0) {
        error_line(std::string("VEMBRO: error writing to standard output: ") +
                   strerror(stdout_error));
        fflush(stderr);
    }
    if (stderr_error != 0) {
        // Only the first failure of standard error is told, and only where it can be.
        const std::string line = escaped_line(
            std::string("VEMBRO: error writing to standard error: ") + strerror(stderr_error));
        if (stdout_error == 0) {
            fwrite(line.data(), 1, line.size(), stdout);
            fflush(stdout);
        }
    }
    return stdout_error != 0 || stderr_error != 0;
}

void report_not_assembled(std::string_view source, std::string_view reason) {
    error_line("VEMBRO: " + std::string(source) + " not assembled: " + std::string(reason));
}

// The result is never null, so callers test its first character. The tab is asked for before
// is_control, which would claim it too.
const char* unpassable_char(std::string_view name) {
    for (const char ch : name) {
        if (ch == ' ') return "a blank";
        if (ch == '\t') return "a tab";
        if (is_control(static_cast<unsigned char>(ch))) return "a control character";
    }
    return "";
}
