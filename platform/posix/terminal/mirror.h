// The mirror: the console's cells and cursor shown on a terminal, the changes sent in one write.
#pragma once

#include "platform/posix/terminal/encoding.h"
#include "platform/win32.h"

// Mirrors the console to descriptor fd from now on, with characters in encoding; nothing of what
// the terminal shows is known yet, and only what changes from now on is drawn.
void mirror_start(int fd, TerminalEncoding encoding);

// The console's rows top to bottom (0-based, inclusive) changed; the next flush shows them.
void mirror_touch(int top, int bottom);

// Something has changed since the last flush: cells or the cursor.
bool mirror_changed();

// Sends what changed, and the cursor, in one write; false when the terminal took nothing of it.
bool mirror_flush();

// The terminal now shows width by height cells (the screen buffer stays as captured): what
// fits is repainted.
void mirror_resize(int width, int height);

// Forgets what the terminal shows, so the next flush draws every cell anew.
void mirror_repaint();

// Sends the bytes that give the terminal back to the shell: no attribute of the program's, the
// cursor where the shell's prompt should follow. Async-signal-safe.
void mirror_send_exit_sequence();
