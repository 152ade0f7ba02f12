// The terminal's state, one record for the process.
#include "platform/posix/terminal/state.h"

TerminalState terminal_state;

void terminal_state_reset() { terminal_state = TerminalState{}; }
