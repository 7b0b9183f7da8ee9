// F5: another file put in place of the one being edited, after the save question for
// the window; when the new one cannot be opened, the old one goes on as it was.
#pragma once

void load_file_prompt(); // F5
