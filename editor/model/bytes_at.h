// The file's bytes as the editor shows them: where the window holds them its own bytes,
// typed-over ones included, and the file's elsewhere. For every value read at the cursor
// (the inspector, a view, a command that follows a number under the cursor).
#pragma once

#include <cstddef>
#include <cstdint>

// Up to want bytes from file offset pos on into out; returns how many are the file's.
// It stops at the file's end (its size as opened), inside the window where the last load
// ended (the file's end, or a read error), and where a read past the window fails.
size_t bytes_at(uint64_t pos, uint8_t* out, size_t want);

// The same from the byte under the cursor.
size_t bytes_at_cursor(uint8_t* out, size_t want);
