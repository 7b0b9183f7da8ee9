// What the documentation tests read: the texts in the programs' sources, found by
// scanning their string literals, and a manual page as a reader sees it. Knows C++
// lexing only as far as comments, preprocessor lines and literals go.
#pragma once

#include <string>
#include <vector>

// One run of text a program shows, cut out of a string literal: the pieces between
// printf conversions, control bytes and non-ASCII (CP437) bytes, blanks squeezed.
struct TextPiece {
    std::string file; // where the literal stands, for the failure message
    int line;         // 1-based line of the literal
    std::string text; // the piece, at least two characters with a letter among them
};

// The pieces of every narrow string literal in source; adjacent literals join first.
std::vector<TextPiece> text_pieces(const std::string& source, const std::string& file);

// The text pieces of every .cpp and .h file in dir and the folders below it.
std::vector<TextPiece> text_pieces_in(const std::string& dir);

// The page rendered for a terminal (UTF-8), on one very long line per paragraph.
std::string rendered_page(const std::string& page_path);

// text with every run of white space made one blank and typographic quotes, hyphens
// and minus signs made ASCII, so that a program's text and the page's compare.
std::string normalized(const std::string& text);

// The pieces that normalized(page) does not contain.
std::vector<TextPiece> missing_from(const std::vector<TextPiece>& pieces, const std::string& page);
