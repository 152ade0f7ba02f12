// The process set-up on Windows: a console control handler for Ctrl+C and Ctrl+Break that sets
// the console's output code page back to the one it had when the program started, and lets the
// default course, the end of the process, go on. The console device switches the code page for
// each operation, the wait for keys included, and switches it back only when the operation ends;
// each time it saves the start-up code page.
#include "platform/process.h"

#include "platform/win32.h"

namespace {

UINT start_output_code_page;

BOOL WINAPI restore_output_code_page(DWORD) {
  SetConsoleOutputCP(start_output_code_page);
  return FALSE;  // not handled here: the next handler, the default one, ends the process
}

}  // namespace

// Without a console there is no code page and nothing to restore.
void platform_process_setup() {
  start_output_code_page = GetConsoleOutputCP();
  if (start_output_code_page != 0) SetConsoleCtrlHandler(restore_output_code_page, TRUE);
}
