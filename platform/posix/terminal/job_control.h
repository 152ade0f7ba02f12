// The process's place in the shell's job control. Both calls are async-signal-safe.
#pragma once

// Whose the terminal is. Only a process in the foreground group may write to it or change its
// modes; a terminal that is not the controlling one has no job control, so it is the process's
// too; a terminal that has hung up is no one's.
enum class TerminalOwner { process, another_group, nobody };

TerminalOwner terminal_owner(int terminal_fd);

// No shell can resume the process group once it stops: no process up the line of parents
// outside the group belongs to the same session (an orphaned group, as the process is when a
// terminal emulator runs it directly). The terminal driver discards a stop from the keyboard
// there. Only the line of parents is followed, which is where a shell or a wrapping script is;
// without /proc the group counts as not orphaned.
bool process_group_orphaned();
