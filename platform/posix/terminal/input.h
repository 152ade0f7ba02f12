// Console input from the terminal: its bytes decoded into key events on the console's queue.
#pragma once

#include <span>

#include "platform/posix/terminal/encoding.h"
#include "platform/win32.h"

// Console input from now on comes from the terminal on fd, its characters in encoding; first
// come the bytes already read from it (keys typed while the start-up awaited the size).
void terminal_input_start(int fd, TerminalEncoding encoding, std::span<const BYTE> first = {});

// A wait on the terminal ended early: there may be bytes to read. Without it the input is
// only read when the terminal has just been attached, so that an idle poll costs one call.
void terminal_input_arrived();

// The terminal has shown the first output after the start-up question, while its answers are
// still to come: any key typed from now on would come after them.
void terminal_input_painted();

// Decodes the bytes the terminal has sent into key events on the console's queue; false when
// a read failed: the terminal is gone.
bool terminal_read_input();
