// Test-only launcher: runs the program named by its arguments on this console and passes its exit
// code on. While the program runs, it waits on the console input handle with a zero timeout every
// few milliseconds: Wine's console hands typed keys to a program that only polls for events once
// something waits on its input handle. Waiting consumes no event.
#include <windows.h>

#include <cstring>

namespace {

constexpr DWORD POLL_MS = 5;
constexpr UINT LAUNCH_FAILED = 255;

// The command line after the launcher's own name, which may be quoted.
char* program_command_line() {
  char* p = GetCommandLineA();
  if (*p == '"') {
    char* close = std::strchr(p + 1, '"');
    p = close ? close + 1 : p + std::strlen(p);
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int main() {
  char* command = program_command_line();
  if (*command == '\0') ExitProcess(LAUNCH_FAILED);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    ExitProcess(LAUNCH_FAILED);
  HANDLE console_input =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  while (WaitForSingleObject(process.hProcess, POLL_MS) == WAIT_TIMEOUT) {
    if (console_input != INVALID_HANDLE_VALUE) WaitForSingleObject(console_input, 0);
  }
  DWORD code = LAUNCH_FAILED;
  GetExitCodeProcess(process.hProcess, &code);
  ExitProcess(code);
}
