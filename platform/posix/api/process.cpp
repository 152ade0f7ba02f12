// The process: its set-up, ExitProcess, Sleep, and the one user32 call the system makes.
#include "platform/process.h"

#include <unistd.h>

#include <csignal>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/win32.h"

void platform_process_setup() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  posix_calls.sigaction(SIGPIPE, &ignore, nullptr);
  posix_calls.sigaction(SIGXFSZ, &ignore, nullptr);
  terminal_attach();
}

void ExitProcess(UINT uExitCode) {
  terminal_leave();
  posix_calls.exit(static_cast<int>(uExitCode));
  ::_exit(static_cast<int>(uExitCode));  // in case a replaced exit call came back
}

// On a terminal the pause ends early when keys arrive.
void Sleep(DWORD dwMilliseconds) {
  if (terminal_wait(dwMilliseconds)) return;
  constexpr useconds_t MICROSECONDS_PER_MILLISECOND = 1000;
  posix_calls.usleep(static_cast<useconds_t>(dwMilliseconds) * MICROSECONDS_PER_MILLISECOND);
}

// There are no windows to activate.
HWND SetActiveWindow(HWND) { return nullptr; }
