// The process: its set-up, ExitProcess, Sleep, and the one user32 call the system makes.
#include "platform/posix/process.h"

#include <unistd.h>

#include <csignal>

#include "platform/posix/calls.h"
#include "platform/win32.h"

void posix_process_setup() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void ExitProcess(UINT uExitCode) {
  posix_calls.exit(static_cast<int>(uExitCode));
  ::_exit(static_cast<int>(uExitCode));  // in case a replaced exit call came back
}

void Sleep(DWORD dwMilliseconds) {
  constexpr useconds_t MICROSECONDS_PER_MILLISECOND = 1000;
  posix_calls.usleep(static_cast<useconds_t>(dwMilliseconds) * MICROSECONDS_PER_MILLISECOND);
}

// There are no windows to activate.
HWND SetActiveWindow(HWND) { return nullptr; }
