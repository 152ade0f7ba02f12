// A terminal used as a plain character device that shows what the console would show: for a
// terminal that cannot address the cursor, which gets characters alone.
#pragma once

#include <cstddef>

#include "platform/posix/terminal/encoding.h"

// The terminal's characters are in encoding.
void plain_terminal_start(TerminalEncoding encoding);

// The most bytes that one byte written to a plain terminal becomes.
inline constexpr std::size_t PLAIN_BYTES_PER_BYTE = MAX_CHARACTER_BYTES;

// What a plain terminal is sent for count bytes: CR, LF, BS and BEL act as they do on the
// console, every other byte is shown as the character that the ANSI code page gives it. Gives
// the length; out has room for PLAIN_BYTES_PER_BYTE bytes a byte.
std::size_t plain_terminal_text(const char* bytes, std::size_t count, char* out);
