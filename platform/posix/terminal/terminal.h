// The terminal: the console mirrored to the process's terminal and fed by its keys, or, for a
// terminal that cannot address the cursor, a plain character device shown what the console
// would show. Every call is harmless when no terminal is attached (the model backend,
// redirected handles).
#pragma once

#include <csignal>

#include "platform/posix/terminal/encoding.h"
#include "platform/win32.h"

// Attaches the console to the terminal of the standard descriptors, once: a descriptor that is
// a terminal is a console handle. Standard input gives key events, in raw mode, only when
// standard output is the terminal too. Does nothing when a console is already attached.
void terminal_attach();

// Mirrors the console to descriptor fd from now on, with characters in encoding, and watches
// it; nothing of what the terminal shows is known yet. Used by the attach and by tests.
void terminal_mirror_start(int fd, TerminalEncoding encoding);

// Shows what changed since the last flush, and the cursor, in one write.
void terminal_flush();

// Flushes and waits up to milliseconds, less when terminal input arrives. False when there is
// no terminal input to wait on.
bool terminal_wait(DWORD milliseconds);

// The end of the process: flushes, puts the cursor where the shell's prompt should follow and
// gives the terminal back as it was.
void terminal_leave();

// What a shell reports for a process that a hangup ended: 128 and the signal's number. The
// process ends with it when the terminal hangs up or fails every read and write, as a console
// program whose window is closed.
inline constexpr UINT EXIT_TERMINAL_GONE = 128 + SIGHUP;
