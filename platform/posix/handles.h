// Handles of the POSIX layer: each stands for a file descriptor.
#pragma once

#include "platform/win32.h"

// A plain terminal is a file that shows its bytes as the console would (a terminal that cannot
// address the cursor).
enum class HandleKind { file, console_input, console_screen, plain_terminal };

struct PosixHandle {
  int fd = -1;
  bool in_use = false;
  HandleKind kind = HandleKind::file;
};

// The object behind handle, or nullptr when it is none of ours (or closed).
PosixHandle* posix_handle(HANDLE handle);

// The handle object of standard descriptor 0, 1 or 2.
PosixHandle& posix_std_handle(int fd);

void posix_set_last_error(DWORD error);

// The Windows error number for an errno value.
DWORD posix_windows_error(int error);
