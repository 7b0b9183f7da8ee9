// The dump's way out to standard output, built for throughput: text made in memory that
// starts on page boundaries, large writes, into a pipe raised to the largest size the
// system allows, and into a pipe where the system gives transparent huge pages the pages
// of text themselves (vmsplice) instead of copies, with a thread that makes the fresh
// pages ready. It knows nothing of what the text says, nor of the file it comes from.
#pragma once

#include "wake_signal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

constexpr size_t page_size = 4096; // the alignment of the buffers the kernel copies from

// Memory that starts on a page boundary: the kernel copies into and out of it several
// times faster than into a place a few bytes past one.
struct PageFree {
    void operator()(void* p) const;
};
using PageBuffer = std::unique_ptr<char[], PageFree>;
PageBuffer page_buffer(size_t bytes);

// page_buffer in huge pages where the system gives them for the asking and bytes fit
// one: a buffer that is filled again and again then costs one fault, not one a page.
PageBuffer huge_page_buffer(size_t bytes);

// One fresh huge page of size bytes, or null when there is no memory for it.
char* huge_page_memory(size_t size);

// A failed vmsplice's errno, or 0 when all n bytes reached the pipe fd. Where the
// system refuses vmsplice for the pipe, the rest goes by write.
int splice_out(int fd, const char* p, size_t n);

// What standard output is, asked once: it decides how the text is sent.
enum class Output { other, pipe, socket };

// The thread that makes fresh huge pages ready while the dump fills the one before.
struct PageMaker {
    size_t size;  // bytes of one huge page
    char* ready;  // the next page once made, null when there was no memory for it
    Signal state; // page_wanted, page_ready or pages_stopped
};

// The text on its way to standard output: the caller makes each piece at text_end and
// then tells text_added how long it was.
struct TextOut {
    Output output;      // what standard output is
    size_t block_room;  // the most text one piece adds
    PageBuffer out;     // text not yet written, when it goes by write()
    size_t out_size;    // bytes of text written at a time
    char* text;         // where the text not yet handed over begins
    size_t used;        // bytes of text waiting at text
    size_t room;        // bytes of text made before they are handed over
    char* mapped;       // with handed pages, the fresh memory the text is made in, else null
    size_t mapped_size; // its length in bytes, 0 when the pipe gets no pages
    size_t page;        // the system's memory page in bytes: the pipe holds pages of text
    PageMaker pages;    // the next page, made by maker
    PageMaker* maker;   // &pages while its thread runs, else null
    std::thread making; // that thread
    int write_errno;    // the error that stopped writing, 0 while all went out
};

// Sets t up for standard output as it is, for pieces of at most block_room bytes:
// raises a pipe to its largest size and takes pages for it where it may.
void open_text_out(TextOut& t, size_t block_room);

// Where the next piece goes: room for block_room bytes.
inline char* text_end(TextOut& t) {
    return t.text + t.used;
}

// Counts the n bytes just made at text_end, and sends text out whenever a chunk is full.
void text_added(TextOut& t, size_t n);

// Writes n bytes (the header) straight to standard output, after the text made before.
void write_out(TextOut& t, const char* p, size_t n);

// Sends the rest of the text and gives back what t holds.
void close_text_out(TextOut& t);

// The size of the huge pages anonymous memory gets when it asks, 0 when it gets none.
size_t huge_page_size();

// The line on standard error that tells a person how far a long dump has come, when
// standard error is a terminal and the dump goes elsewhere.
struct DumpProgress {
    bool shown;        // whether standard error is a terminal to show it on
    uint64_t size;     // the bytes to dump
    uint64_t start_ns; // when the dump began
    uint64_t next_ns;  // when the line may next be written
    size_t line_len;   // characters of the line on the terminal now, to blank them at the end
};

void start_progress(DumpProgress& pr, uint64_t size);
void show_progress(DumpProgress& pr, uint64_t done);
void erase_progress(const DumpProgress& pr);
