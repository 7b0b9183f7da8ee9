// The make driver: the command line, the option word, the directory search over the
// sources, the up-to-date test on stamps and the stamp copy after a build. What a
// build does with a source is the module build's business.
#pragma once

#include "text_buf.h"

#include <string>
#include <string_view>

// Fixed before the search starts and only read afterwards.
struct MakeSettings {
    TextBuf<128> command_prefix = {"A86 ", 4}; // "A86 ", then the option word and a blank
    TextBuf<5> out_ext = {".COM", 4};          // ".OBJ" when the option word holds +o or +O
};

// Takes the option word into the prefix and chooses the output extension; false,
// with the settings unchanged, when the prefix could not hold it.
bool take_option_word(MakeSettings& settings, std::string_view word);

// The output module of a source: its name cut at the first '.' (and after 13
// characters at the latest), then ext. FOO.A86 gives FOO.COM, PROG gives PROG.COM.
std::string out_module_name(std::string_view source, std::string_view ext);

// The usage text as it is written: UTF-8 under a UTF-8 locale, else its CP437 bytes.
std::string usage_text(bool utf8_locale);

// The whole run; returns the exit status: 0 after --help and --version, 1 after the
// usage text or a refused --jobs count, 2 when a source could not be built or a message
// could not be written, 255 otherwise. Ends by the signal that interrupts it.
int make_driver_main(int argc, char** argv, bool utf8_locale);
