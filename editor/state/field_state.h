// The templates the editor knows and the ones applied to the file being edited: the
// field view's part of the editor's state. Kept beside the one record, not in it, since
// the library holds the loaded templates (which own their memory) and the applied
// structures keep what they decoded; commands/field_view.cpp is their owner.
#pragma once

#include "editor_state.h"
#include "template_eval.h"
#include "template_library.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t attr_field_colour = 0x3F; // a field's bytes: bright white on cyan
constexpr uint8_t attr_field_mono = 0x70;   // reverse video

struct FieldState {
    TemplateLibrary library;          // the built-ins, then --template's and the user's folder's
    bool builtins_in = false;         // whether library holds the built-ins yet
    std::vector<std::string> refused; // the user's templates refused at start, with why
    std::vector<Structure> applied;   // the templates applied to the file, each at its base
    uint64_t shown_first = 0;         // the field under the cursor as drawn: its first byte
    uint64_t shown_len = 0;           // and its length; 0 when the view shows none
    // What the applied structures were decoded from: the window's place, bytes and the
    // file's size, so that a typed byte or a move that changes them drops what was read.
    uint64_t read_offset = UINT64_MAX;
    uint64_t read_size = 0;
    uint16_t read_len = 0;
    uint8_t read_bytes[sector_size] = {};
    // And the newest of the session's writes then (a fill or a paste may write outside
    // the window): its record's address, offset and length.
    const void* read_write = nullptr;
    uint64_t read_write_offset = 0, read_write_len = 0;
    // The file the automatic choice was made for: when another is opened, it is made again.
    int chosen_fd = -1;
    uint64_t chosen_device = 0, chosen_inode = 0;
    char row[81] = {}; // the field view's text, as update_field_view found it
};

extern FieldState fields;
