// A terminal used as a plain character device that shows what the console would show: for a
// terminal that cannot address the cursor, which gets characters alone. Its text is
// plain_terminal_text (terminal.h).
#pragma once

#include "platform/posix/terminal/encoding.h"

// The terminal's characters are in encoding.
void plain_terminal_start(TerminalEncoding encoding);
