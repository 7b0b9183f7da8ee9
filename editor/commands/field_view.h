// The field view: the templates applied to the file and the field under the cursor.
// Between keys it finds the field that holds the cursor's byte, in the bytes as edited
// (the window's, then the file's), for the inspector's row and for the panes, which show
// the field's bytes in an attribute of their own. Alt-T applies a template by name at
// the cursor's byte; Alt-N and Alt-M go to the next and the previous field's first
// byte, in whichever window it lies.
#pragma once

#include "field_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// At start: the built-ins, every .ksy of the user's folder, then each file's template
// (--template), so that one named on the command line has the last word on its id.
// Returns the first of the files' refusals ("FILE:LINE:COLUMN: what"), empty when all
// loaded; the folder's refusals are kept, to be told once the screen shows.
std::string load_templates(const std::vector<std::string>& files);

// The templates chosen for the file just opened (the automatic choice at offset 0),
// replacing any applied to the file before.
void choose_templates_at_open();

// Finds the field under the cursor, when the field view is on: its row's text and its
// bytes for the panes (none when the view is off). Makes the automatic choice again when
// another file is being edited. Run after each redraw; true when the bytes to mark are
// others than before, so the panes must be drawn again.
bool update_field_view(bool view_on);

// The first of the user's templates that were refused at start, on the message row.
void tell_refused_templates();

// The field under the cursor as the field view finds it (in the first template that has
// one there), when an instance's pos reads it: that instance and where it starts. None
// for bytes of no field and fields no pos reads.
std::optional<FieldTarget> position_under_cursor();

void apply_template_prompt(); // Alt-T
void next_field();            // Alt-N
void previous_field();        // Alt-M

// Where Alt-N and Alt-M go, a jump the way back remembers: the cursor to the byte at
// offset in the current pane, the window moved there first (after its save question)
// when the byte lies in another.
void move_to_field_start(uint64_t offset);
