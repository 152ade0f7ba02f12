// The process's place in the shell's job control. Both calls are async-signal-safe.
#pragma once

// The process group of the process is the terminal's foreground group: only then may it write
// to the terminal or change its modes.
bool in_foreground(int terminal_fd);

// No shell can resume the process group once it stops: no process up the line of parents
// outside the group belongs to the same session (an orphaned group, as the process is when a
// terminal emulator runs it directly). The terminal driver discards a stop from the keyboard
// there. Only the line of parents is followed, which is where a shell or a wrapping script is;
// without /proc the group counts as not orphaned.
bool process_group_orphaned();
