// The progressive keyboard protocol: asked for at start, its flags pushed while the console
// reads keys, popped whenever the terminal is given back and pushed again on resume.
#pragma once

#include <cstddef>
#include <span>

#include "platform/posix/key_decoder.h"
#include "platform/win32.h"

// Asks the terminal whether it speaks the protocol: the queries go to screen_fd, the answers
// come on input_fd, which is in raw mode. If it does, pushes the flags for disambiguated keys,
// event types and all keys as escape codes. The answers are awaited for half a second at most:
// a terminal that gives none is a classic one, and answers that come later are dropped by the
// key decoder. Whatever else arrives meanwhile (keys typed
// already) goes to typed, in order, up to its size; gives how many bytes that is.
std::size_t keyboard_protocol_start(int input_fd, int screen_fd, std::span<BYTE> typed);

// Pops the pushed flags, so that the terminal sends classic keys again. Does nothing when
// none are pushed. Async-signal-safe: one write of a constant string.
void keyboard_protocol_pop();

// Pops the flags before the terminal goes back to the shell, and drops the keys that the
// terminal sent under them (a key's release that comes after the last key read, say), which
// the shell could not read: they are what comes before the answer to a device-attributes query
// sent after the pop, awaited for a bounded time and read a byte at a time so that nothing
// after the answer is taken. Does nothing when no flags are pushed.
void keyboard_protocol_leave();

// Pushes the flags again after a pop, when the terminal speaks the protocol.
void keyboard_protocol_resume();

// While the flags are pushed the terminal sends Ctrl+C, Ctrl+\ and Ctrl+Z as key sequences, so
// the terminal driver never sees their control characters: the signal that the driver would
// have raised for this key (SIGINT, SIGQUIT, SIGTSTP), or 0.
int keyboard_protocol_signal(const DecodedKey& key);
