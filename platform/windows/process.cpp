// The process set-up on Windows: a console control handler for Ctrl+C and Ctrl+Break that sets
// the console's output code page back to the one it had when the program started, and lets the
// default course, the end of the process, go on. The console device switches the code page for
// each operation, the wait for keys included, and switches it back only when the operation ends;
// each time it saves the start-up code page. The handler runs on a thread of its own, so the
// program's thread is stopped first: it could otherwise switch the page again after the handler
// has set it back, just before the process ends.
#include "platform/process.h"

#include "platform/win32.h"

namespace {

UINT start_output_code_page;
HANDLE program_thread;

BOOL WINAPI restore_output_code_page(DWORD) {
  if (program_thread) SuspendThread(program_thread);
  SetConsoleOutputCP(start_output_code_page);
  return FALSE;  // not handled here: the next handler, the default one, ends the process
}

}  // namespace

// Without a console there is no code page and nothing to restore.
void platform_process_setup() {
  start_output_code_page = GetConsoleOutputCP();
  if (start_output_code_page == 0) return;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &program_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(restore_output_code_page, TRUE);
}
