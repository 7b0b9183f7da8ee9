// Alt-W: the marked range's bytes written into a file of their own, named on the prompt
// line as F5 and F8 name one. A file of that name is written over only after a question
// of its own, and never the file being edited, by whatever name or link, even one swapped
// in while the question stands: the file is opened unchanged and checked before anything
// is asked, and written through that descriptor. Works on a file open read-only too.
#pragma once

void write_out_prompt();
