// The progressive keyboard protocol: its flags pushed while the console reads keys from a
// terminal that speaks it, popped whenever the terminal is given back and pushed again on
// resume.
#pragma once

#include "platform/posix/keys/keys.h"

// The terminal's input is on the state's input_fd, in raw mode, its screen on its screen_fd.
// Nothing is pushed yet: a terminal newly attached holds nothing of ours.
void keyboard_protocol_start();

// The terminal has said that it speaks the protocol: its flags for disambiguated keys, event
// types and all keys as escape codes are pushed from now on.
void keyboard_protocol_spoken();

// Pops the pushed flags, so that the terminal sends classic keys again. Does nothing when
// none are pushed. Async-signal-safe: one write of a constant string.
void keyboard_protocol_pop();

// Pops the flags before the terminal goes back to the shell, and drops the keys that the
// terminal sent under them (a key's release that comes after the last key read, say), which
// the shell could not read: they are what comes before the answer to a device-attributes query
// sent after the pop. Does nothing when no flags are pushed.
void keyboard_protocol_leave();

// Pushes the flags again after a pop, when the terminal speaks the protocol.
void keyboard_protocol_resume();

// While the flags are pushed the terminal sends Ctrl+C, Ctrl+\ and Ctrl+Z as key sequences, so
// the terminal driver never sees their control characters, and on a terminal that is not the
// process's controlling terminal the driver does not signal the process for them: then the
// signal that the driver would have raised for this key (SIGINT, SIGQUIT, SIGTSTP), or 0.
int keyboard_protocol_signal(const DecodedKey& key);
