// The dependency scan: a source and its link files read for include and link words,
// collecting the names the A86 command line takes. The scan reads words, not lines: a
// word counts wherever it stands, remarks included. It knows nothing of the command
// line's other parts or of running the assembler; that is the module build's.
#pragma once

#include "text_buf.h"
#include "text_stream.h"

#include <string>
#include <string_view>

enum class WordRead {
    word,     // a word is in the buffer
    none,     // the text is over
    too_long, // the word would not fit; the buffer holds nothing useful
};

// Skips white space, then reads up to the next white space or the end of the text.
// For the words that become part of the command line, the names after the keywords.
WordRead read_word(TextFile& text, TextBuf<128>& word);

enum class WordKind {
    none,    // the text is over
    other,   // a word without a keyword, passed over
    include, // a word containing #INCLUDE (a to z taken as upper case)
    link,    // a word containing #LINK and not #INCLUDE
};

// Reads the next word, of any length, and tells only which keyword it holds. A word
// is looked at as far as its first NUL byte, as a name is.
WordKind read_keyword(TextFile& text);

struct ScanLists {
    TextBuf<256> include_list; // for each include word: the A86INC prefix, the name, a blank
    TextBuf<128> link_list;    // for each link word: the name, a blank
};

enum class ScanStop {
    finished,           // no word left, or a link word followed by a word with '!'
    source_missing,     // the source did not open
    link_missing,       // a link file did not open; name is it, upper-cased
    name_too_long,      // a name after a keyword in name's text exceeds 127 characters
    include_unpassable, // the include name named holds a byte the command cannot pass
    link_unpassable,    // the link name named holds a byte the command cannot pass
    include_list_full,  // the include list cannot take the include word named
    link_list_full,     // the link list cannot take the link word named
    link_cycle,         // the link word named leads back to a file already read
};

struct ScanResult {
    ScanStop stop = ScanStop::finished;
    std::string name; // the file or word the stop concerns
    int error = 0;    // a file that did not open: why, as open_text tells it
};

// Scans the source `source` and every link file it leads to, collecting into lists
// (which start empty). No file is left open.
ScanResult scan_module(const char* source, std::string_view include_prefix, ScanLists& lists);
