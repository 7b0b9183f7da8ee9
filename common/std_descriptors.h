// The standard descriptors at start-up, before anything else is opened. It knows
// nothing of what a program later writes to them.
#pragma once

// Opens /dev/null on each of standard input, output and error that is closed, so that
// no file opened later takes its number and receives what is meant for it. False when
// one stays closed.
bool open_standard_descriptors();

// Whether descriptor fd (0, 1 or 2) was closed when open_standard_descriptors ran, and
// stands on /dev/null since: a mode that reads or writes it may refuse to go on.
bool standard_descriptor_was_closed(int fd);
