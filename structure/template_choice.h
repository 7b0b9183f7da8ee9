// Which built-in templates apply to a file, by their signatures and sanity checks at
// a byte of it (the file's start, when it is opened), tried in this order:
//   mbr  55 AA at 1FEh, and a partition table that makes sense: every status 00h or
//        80h, at least one entry in use, each in use starting past sector 0 with a
//        length, none overlapping another; with a protective entry (type EEh) and
//        "EFI PART" at 200h, gpt at 200h as well;
//   fat  a jump (EBh xx or E9h), 55 AA at 1FEh, a sector size of 512 to 4096 and a
//        cluster size that are powers of two, reserved sectors and FATs, a media byte;
//   elf  7Fh "ELF", class 1 or 2, data 1 or 2;
//   png  the eight-byte PNG signature;
//   zip  "PK" 03h 04h;
//   mz   "MZ" with a header of at least two paragraphs.
// Knows nothing of the screen; reads through the ByteSource.
#pragma once

#include "template_eval.h"
#include "template_library.h"

#include <vector>

struct TemplatePlace {
    const Template* tmpl;
    uint64_t base; // where its root starts
};

// Where a built-in's signature stands at offset: its id and where its root starts there.
struct TemplateSite {
    const char* id;
    uint64_t base; // from offset
};

// The built-ins whose signatures stand at offset, in the order above; empty when none does.
// Reads the bytes only, so that the templates themselves need not be loaded to know.
std::vector<TemplateSite> template_sites(const ByteSource& source, uint64_t offset = 0);

// The templates of lib that apply at offset, with where; empty when none does.
std::vector<TemplatePlace> choose_templates(const TemplateLibrary& lib, const ByteSource& source,
                                            uint64_t offset = 0);
