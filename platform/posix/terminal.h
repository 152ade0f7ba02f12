// The terminal backend: the console mirrored to the process's terminal and fed by its keys.
// Every call is harmless when no terminal is attached (the model backend, redirected handles).
#pragma once

#include "platform/posix/terminal_encoding.h"
#include "platform/win32.h"

// Attaches the console to the terminal of the standard descriptors, once: a descriptor that is
// a terminal is a console handle. Standard input gives key events, in raw mode, only when
// standard output is the terminal too. Does nothing when a console is already attached.
void terminal_attach();

// The console's rows top to bottom (0-based, inclusive) changed; the next flush shows them.
void terminal_touch(int top, int bottom);

// Shows what changed since the last flush, and the cursor, in one write.
void terminal_flush();

// Decodes the bytes the terminal has sent into key events on the console's queue.
void terminal_take_input();

// Flushes and waits up to milliseconds, less when terminal input arrives. False when there is
// no terminal input to wait on.
bool terminal_wait(DWORD milliseconds);

// The end of the process: flushes, puts the cursor where the shell's prompt should follow and
// gives the terminal back as it was.
void terminal_leave();

// Gives the terminal back as it was: the cursor placed for the shell's prompt, default colours,
// the saved modes. Async-signal-safe (write and tcsetattr only), for fault and signal handlers.
void posix_terminal_restore();

// Mirrors the console to descriptor fd from now on, with characters in encoding; nothing of
// what the terminal shows is known yet. Used by the attach and by tests of the mirror.
void terminal_mirror_start(int fd, TerminalEncoding encoding);
