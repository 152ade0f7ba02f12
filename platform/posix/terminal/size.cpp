// The terminal's size as the terminal driver holds it.
#include "platform/posix/terminal/size.h"

#include "platform/posix/os/os.h"

TerminalSize told_size(int fd) {
  winsize size = {};
  if (posix_calls.ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return {};
  return {size.ws_col, size.ws_row};
}
