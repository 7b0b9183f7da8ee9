#include "make_driver.h"

#include "cp437_utf8.h"
#include "dir_search.h"
#include "file_stamps.h"
#include "messages.h"
#include "module_build.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool take_option_word(MakeSettings& settings, std::string_view word) {
    TextBuf<128>& prefix = settings.command_prefix;
    if (word.size() + 1 > prefix.capacity - prefix.len) return false;
    prefix.append(word);
    // The test runs over the whole prefix; "A86 " holds neither text.
    if (prefix.contains("+o") || prefix.contains("+O")) settings.out_ext = {".OBJ", 4};
    prefix.append(" ");
    return true;
}

std::string out_module_name(std::string_view source, std::string_view ext) {
    const size_t stem = std::min<size_t>(source.find('.'), 13);
    return std::string(source.substr(0, stem)).append(ext);
}

// CP437 bytes; string pieces end after each escape so that no letter joins its digits.
static const char usage_cp437[] =
    "VEMBRO V1.01  Make-Utility f\x81"
    "r den Assembler A86\n"
    "Aufruf: VEMBRO [<a86-optionen>] quelldatei\n"
    "\n"
    "Es k\x94"
    "nnen die \x81"
    "blichen Optionen an A86 \x81"
    "bergeben werden. Standardm\x84\xE1"
    "ig werden\n"
    "COM-Dateien erzeugt. Die Option +O veranla\xE1"
    "t A86 beispielsweise, OBJ-Dateien\n"
    "zu erzeugen.\n"
    "\n"
    "Bei Angabe der A86-Quelldatei sind Wildcards zul\x84"
    "ssig. Es werden nur diejenigen\n"
    "Module im aktuellen Verzeichnis assembliert,\n"
    "\n"
    "  a) zu denen noch kein OBJ- bzw. COM-Modul existiert, oder\n"
    "\n"
    "  b) deren Erstellungsdatum/-uhrzeit nicht mit dem der zugeh\x94"
    "rigen\n"
    "     OBJ- bzw. COM-Module \x81"
    "bereinstimmt.\n"
    "\n"
    "Die im Sourcecode als Remark hinter #INCLUDE oder #LINK angegebenen Dateien\n"
    "werden beim Assemblieren mit einbezogen.\n";

std::string usage_text(bool utf8_locale) {
    return utf8_locale ? cp437_text_to_utf8(usage_cp437) : usage_cp437;
}

// The source's stamp as it was before the build, set on the output module; only on a
// module this build wrote, so that one left from an earlier build never passes as
// current (an A86 wrapper may report success for a run that wrote nothing).
static void copy_stamp(const Stamp& source_stamp, const std::string& source,
                       const TextBuf<128>& out_name, bool was_present, const Stamp& old_stamp) {
    std::string found;
    Stamp out_stamp;
    if (!probe_file(out_name.text, found, out_stamp)) return;
    if (was_present && out_stamp == old_stamp) return;
    if (!set_stamp(found, source_stamp))
        error_line("VEMBRO: cannot give " + found + " the time of " + source + ": " +
                   strerror(errno));
}

static void make_match(const DirMatch& match, const MakeSettings& settings) {
    // A name of 127 characters would leave no room for the blank after it on the
    // command line; told before the module is looked at.
    if (match.name.size() > 126) {
        report_not_assembled(match.name, "its name is longer than 126 characters");
        return;
    }
    TextBuf<128> out_name;
    out_name.append(out_module_name(match.name, settings.out_ext.view()));
    std::string found;
    Stamp out_stamp;
    const bool present = probe_file(out_name.text, found, out_stamp);
    if (present && out_stamp == match.stamp) {
        printf("VEMBRO: File %s is up to date\n", out_name.text);
        return;
    }
    // Taken before the assembler starts: a source saved while it runs keeps the module
    // out of date.
    std::string source_found;
    Stamp source_stamp;
    const bool have_source = probe_file(match.name.c_str(), source_found, source_stamp);
    const BuildResult built =
        build_module(match.name, out_name.view(), settings.command_prefix.view());
    if (built == BuildResult::assembled && have_source)
        copy_stamp(source_stamp, source_found, out_name, present, out_stamp);
}

// The usage text's first line up to its two blanks: "VEMBRO V1.01".
static std::string version_line() {
    const std::string_view banner = usage_cp437;
    return std::string(banner.substr(0, banner.find("  "))) + "\n";
}

static void write_out(const std::string& text) {
    fwrite(text.data(), 1, text.size(), stdout);
}

int make_driver_main(int argc, char** argv, bool utf8_locale) {
    if (argc != 2 && argc != 3) {
        write_out(usage_text(utf8_locale));
        return 1;
    }
    // Only these words alone; a source of that name is still reached as ./--help.
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        write_out(usage_text(utf8_locale));
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        write_out(version_line());
        return 0;
    }
    MakeSettings settings;
    if (argc == 3 && !take_option_word(settings, argv[1])) {
        error_line("VEMBRO: Nothing assembled: the option word is longer than 122 characters");
        return 255;
    }
    TextBuf<128> source_pattern;
    if (!source_pattern.append(argv[argc - 1])) {
        error_line("VEMBRO: Nothing assembled: the source pattern is longer than 127 characters");
        return 255;
    }
    DirSearch search;
    DirMatch match;
    if (!find_first(search, source_pattern.text, match)) return 255;
    do make_match(match, settings);
    while (find_next(search, match));
    return 255;
}
