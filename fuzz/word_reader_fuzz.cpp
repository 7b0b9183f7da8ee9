// VEMBRO's word reader over a file of any bytes: the words it gives, one after the
// other, must be the words of the text as a DOS text stream has it (carriage returns
// dropped, Ctrl-Z the end), each at most 127 characters, and the first longer one its
// last.

#include "dep_scan.h"
#include "dir_names.h"
#include "fuzz_support.h"

#include <string>
#include <vector>

// The words as the reader must give them, "" standing for one too long (then the end).
static std::vector<std::string> expected_words(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && data[i] != 0x1A; ++i)
        if (data[i] != '\r') text += static_cast<char>(data[i]);
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !is_blank(text[end])) ++end;
        words.push_back(end - i > 127 ? "" : text.substr(i, end - i));
        if (end - i > 127) break;
        i = end;
    }
    return words;
}

// From here on relative names mean the private directory: corpus, dictionary and
// artifact paths given to this fuzzer must be absolute (fuzz/run.sh gives them so).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_private_dir("word_reader_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_whole_file("WORDS.A86", data, size);
    const int free_fd = lowest_free_fd();
    TextFile text;
    fuzz_check(open_text("words.a86", text), "the file opens by its name in another case");
    std::vector<std::string> words;
    TextBuf<128> word;
    for (WordRead r; (r = read_word(text, word)) != WordRead::none;) {
        fuzz_check(word.len <= word.capacity && word.text[word.len] == 0, "word in its buffer");
        if (r == WordRead::too_long) {
            words.push_back("");
            break;
        }
        fuzz_check(word.len > 0, "a word is not empty");
        words.emplace_back(word.view());
    }
    close_text(text);
    forget_current_dir(); // the listing's watch of the directory is the run's, not the reader's
    fuzz_check(words == expected_words(data, size), "the words of the text");
    fuzz_check(lowest_free_fd() == free_fd, "no descriptor left open");
    return 0;
}
