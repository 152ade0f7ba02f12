// The size that the terminal tells of itself, read where the attach and a resize need it.
#pragma once

struct TerminalSize {
  int width = 0, height = 0;  // 0 by 0 when the terminal tells none
};

// The columns and rows of the terminal on fd; 0 by 0 when it tells nothing or a side of 0.
TerminalSize told_size(int fd);
