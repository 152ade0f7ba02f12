// Ctrl+C and Ctrl+Break on the Windows console: the output code page goes back to the one the
// console had when the program started, and the default course, the end of the process, goes on.
// The console device switches the code page for each operation, the wait for keys included, and
// switches it back only when the operation ends; each time it saves the start-up code page.
#include "platform/win32.h"

namespace {

UINT start_output_code_page;

BOOL WINAPI restore_output_code_page(DWORD) {
  SetConsoleOutputCP(start_output_code_page);
  return FALSE;  // not handled here: the next handler, the default one, ends the process
}

// Registered before main runs; without a console there is no code page and nothing to restore.
const bool registered = [] {
  start_output_code_page = GetConsoleOutputCP();
  return start_output_code_page != 0 &&
         SetConsoleCtrlHandler(restore_output_code_page, TRUE) != FALSE;
}();

}  // namespace
