// Scanning sources for the texts they print, and rendering a manual page to compare.

#include "page_text.h"

#include "test_files.h"
#include "test_process.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

// Collects the texts that C++ sources print and finds those a manual page lacks. One cursor walks
// the source: text_pieces passes over comments, directives and character literals, joins adjacent
// strings and hands their bytes to cut_pieces, which splits them and sends each run through
// normalized by way of add_piece. missing_from puts the page through the same normalized, so a
// plain substring search compares both sides in one form. The scanning helpers share the cursor's
// position and line count, so a line feed must be passed with step or later pieces name the wrong
// line.
struct Lexer {
    // Only a reference: the source string must outlive the lexer.
    const std::string& s;
    size_t i = 0;
    int line = 1;

    bool more() const { return i < s.size(); }
    // Past the end this gives '\0', so looking ahead needs no bounds check. A NUL in the source
    // looks the same, which is why the loops also ask more().
    char at(size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
    void step() {
        if (s[i] == '\n') ++line;
        ++i;
    }
    void skip_to_line_end() {
        while (more() && at() != '\n') step();
    }
    void skip_block_comment() {
        i += 2;
        while (more() && !(at() == '*' && at(1) == '/')) step();
        // After an unclosed comment this leaves i beyond the end, which more() and at() both take
        // as the end.
        i += 2;
    }
    // Skips blanks and comments; true when something else follows.
    bool skip_gap() {
        for (;;) {
            if (!more()) return false;
            if (isspace(static_cast<unsigned char>(at())))
                step();
            else if (at() == '/' && at(1) == '/')
                skip_to_line_end();
            else if (at() == '/' && at(1) == '*')
                skip_block_comment();
            else
                return true;
        }
    }
};

// Gives -1 for anything else, including the '\0' that at() returns at the end, so the digit loop
// of a \x escape stops there.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads one literal body after its opening quote; escapes become their bytes.
std::string read_literal(Lexer& lx, char quote) {
    std::string bytes;
    // A line feed ends the literal too, so an unpaired quote cannot swallow the lines after it.
    while (lx.more() && lx.at() != quote && lx.at() != '\n') {
        char c = lx.at();
        lx.step();
        if (c != '\\' || !lx.more()) {
            bytes += c;
            continue;
        }
        char e = lx.at();
        lx.step();
        switch (e) {
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case 'r': bytes += '\r'; break;
        case 'b': bytes += '\b'; break;
        case 'x': {
            int v = 0;
            // Takes as many hex digits as follow, as C++ does: \x41 gives 4, then 4 * 16 + 1 = 65,
            // 'A'.
            while (hex_value(lx.at()) >= 0) {
                v = v * 16 + hex_value(lx.at());
                lx.step();
            }
            bytes += static_cast<char>(v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                // An octal escape has at most three digits, the first already in v: \101 goes 1,
                // 8, 65.
                for (int k = 0; k < 2 && lx.at() >= '0' && lx.at() <= '7'; ++k, lx.step())
                    v = v * 8 + (lx.at() - '0');
                bytes += static_cast<char>(v);
            } else {
                bytes += e; // \\ \" \' \?
            }
        }
    }
    if (lx.more()) lx.step(); // the closing quote
    return bytes;
}

// Length of the printf conversion at text[k] ('%'), or 0 when it is none.
size_t conversion_length(const std::string& text, size_t k) {
    size_t j = k + 1;
    while (j < text.size() && strchr("-+ #0", text[j])) ++j;
    while (j < text.size() &&
           (isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*' || text[j] == '.'))
        ++j;
    while (j < text.size() && strchr("hlLqjzt", text[j])) ++j;
    // For "%-5.2lf" the loops pass '-', "5.2" and 'l', and 'f' makes the length 7. "%%" ends here
    // with 0 and is left to cut_pieces.
    if (j < text.size() && strchr("diouxXeEfgGcspn", text[j])) return j + 1 - k;
    return 0;
}

void add_piece(std::vector<TextPiece>& out, const std::string& file, int line,
               const std::string& raw) {
    std::string text = normalized(raw);
    bool letter = std::any_of(text.begin(), text.end(),
                              [](char c) { return isalpha(static_cast<unsigned char>(c)); });
    // Measured after normalizing, so a piece such as " h " counts as one character and is dropped,
    // as are empty pieces and bare punctuation.
    if (text.size() >= 2 && letter) out.push_back({file, line, text});
}

// Cuts a literal's bytes at conversions, control bytes and bytes past ASCII.
void cut_pieces(std::vector<TextPiece>& out, const std::string& file, int line,
                const std::string& bytes) {
    // "Size: %lXh Bytes\n" gives "Size:" and "h Bytes": the conversion ends the first piece, the
    // line feed the second, and the empty rest is dropped by add_piece.
    std::string piece;
    for (size_t k = 0; k < bytes.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(bytes[k]);
        size_t conv = c == '%' ? conversion_length(bytes, k) : 0;
        if (conv > 0 || c >= 0x80 || (c < 0x20 && c != '\t')) {
            add_piece(out, file, line, piece);
            piece.clear();
            // The loop's own ++k passes the conversion's last character.
            if (conv > 0) k += conv - 1;
        } else if (c == '%' && k + 1 < bytes.size() && bytes[k + 1] == '%') {
            piece += '%';
            // Without this the second '%' of "%%d" would be read as the start of a conversion.
            ++k;
        } else {
            piece += static_cast<char>(c);
        }
    }
    add_piece(out, file, line, piece);
}

bool identifier_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the quote at q follows an encoding prefix (u, U, L, u8) rather than a name.
bool encoding_prefix(const std::string& s, size_t q) {
    for (std::string prefix : {"u8", "u", "U", "L"}) {
        size_t n = prefix.size();
        // The character before the prefix must not belong to a name: the u in menu"x" is no
        // prefix.
        if (q >= n && s.compare(q - n, n, prefix) == 0 &&
            (q == n || !identifier_char(s[q - n - 1])))
            return true;
    }
    return false;
}

} // namespace

std::vector<TextPiece> text_pieces(const std::string& source, const std::string& file) {
    std::vector<TextPiece> out;
    Lexer lx{source};
    // Blanks and comments leave this set, so an indented '#' still starts a directive; any other
    // token clears it until the next line feed.
    bool line_start = true;
    while (lx.more()) {
        char c = lx.at();
        if (c == '\n') {
            line_start = true;
            lx.step();
        } else if (isspace(static_cast<unsigned char>(c))) {
            lx.step();
        } else if (line_start && c == '#') {
            lx.skip_to_line_end(); // #include "x.h" and the like
        } else if (c == '/' && lx.at(1) == '/') {
            lx.skip_to_line_end();
        } else if (c == '/' && lx.at(1) == '*') {
            lx.skip_block_comment();
        } else if (c == '\'') {
            lx.step();
            // Read only to get past it: the quote in '"' must not open a string.
            read_literal(lx, '\'');
            line_start = false;
        } else if (c == '"') {
            // u"", U"", L"" and u8"" are tables of characters, not texts shown.
            bool wide = encoding_prefix(source, lx.i);
            // Taken before the loop moves on, so joined literals carry the line of the first one.
            int line = lx.line;
            std::string bytes;
            do {
                lx.step();
                bytes += read_literal(lx, '"');
            } while (lx.skip_gap() && lx.at() == '"');
            if (!wide) cut_pieces(out, file, line, bytes);
            line_start = false;
        } else {
            lx.step();
            line_start = false;
        }
    }
    return out;
}

std::vector<TextPiece> text_pieces_in(const std::string& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".cpp" || ext == ".h") files.push_back(entry.path());
    }
    // Directory iteration has no set order; sorting keeps the pieces, and so the failure messages,
    // in the same order on each run.
    std::sort(files.begin(), files.end());
    std::vector<TextPiece> pieces;
    for (const auto& path : files) {
        std::vector<TextPiece> more = text_pieces(read_text(path.string()), path.filename());
        pieces.insert(pieces.end(), more.begin(), more.end());
    }
    return pieces;
}

// page_path goes between single quotes in the command, so it must contain none. What groff writes
// to standard error comes back in the text.
std::string rendered_page(const std::string& page_path) {
    // No bold or underline overstrikes, and lines so long that nothing is hyphenated.
    return run_command("LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou -rLL=2000n -rHY=0 '" + page_path +
                       "' 2>&1")
        .out;
}

std::string normalized(const std::string& text) {
    static const std::pair<const char*, const char*> ascii[] = {
        {"\u2010", "-"}, {"\u2011", "-"},  {"\u2212", "-"},  {"\u2018", "'"},
        {"\u2019", "'"}, {"\u201C", "\""}, {"\u201D", "\""}, {"\u00A0", " "},
    };
    std::string s = text;
    // The search resumes where the replacement stands, which ends because no ASCII replacement
    // contains its key. This runs before the squeezing below so that a no-break space merges with
    // the blanks beside it.
    for (const auto& [from, to] : ascii)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
            s.replace(at, strlen(from), to);
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (isspace(static_cast<unsigned char>(c))) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: "  a \n b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::vector<TextPiece> missing_from(const std::vector<TextPiece>& pieces, const std::string& page) {
    // Only the page is normalized here; the pieces must already be, as add_piece leaves them.
    const std::string text = normalized(page);
    std::vector<TextPiece> missing;
    for (const TextPiece& p : pieces)
        if (text.find(p.text) == std::string::npos) missing.push_back(p);
    return missing;
}
