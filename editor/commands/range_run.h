// A range write as the user sees it, for the fill, the paste and F7's undo of a past
// write: the question naming the offsets, the window's save question before it, the
// blocks with the long work's progress and its stop by Esc, the outcome on rows 22 and 23
// (which part was written, when not all), and the window read again.
#pragma once

#include "range_write.h"

#include <cstddef>
#include <cstdint>

inline constexpr char read_only_notice[] = "File is read-only: changes cannot be saved.";

// With the file open read-only: the read-only notice, and true.
bool refused_read_only();

// "Fill 1000h Bytes at 002000h-002FFFh": what a question or an outcome names.
void range_words(const char* what, uint64_t first, uint64_t len, char* out, size_t cap);

// Inside an open prompt: the save question for the window, then the question "NAME N Bytes
// at A-B (CR=Yes/ESC=No) ? " (", no Undo" before the answer's keys when the range is too
// long to keep), then on Enter the write, each block shown as doing ("Filling..."); the
// outcome stays on the prompt rows ("DONE N Bytes at A-B." when all went in) and the
// prompt is closed. kind says what F7 will take back; notice, when not empty, stands on
// row 23 below the question. Returns whether all went in.
// detail, when not empty, follows the offsets in the question (" with 5A"). An
// operation's name (kind write_operation) is the one its undo gives; it outlives the
// run.
bool ask_and_write_range(RangeWrite& w, WriteKind kind, const char* name, const char* doing,
                         const char* done_word, const char* notice = "", const char* detail = "");

// F7 once the window has nothing left to undo: the newest past write offered for taking
// back; "Nothing to undo" when there is none.
void undo_past_write();
