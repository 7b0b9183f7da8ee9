// Esc: the quit question; Enter there ends the editor once the key loop sees it.
#pragma once

void confirm_quit(); // sets ed.loop.quit on Enter
