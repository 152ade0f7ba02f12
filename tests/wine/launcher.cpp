// Test-only launcher: runs a program on this console and passes its exit code on.
//   launcher.exe [-cp FILE] COMMAND...
// While the program runs, the launcher waits on the console input handle with a zero timeout every
// few milliseconds: Wine's console hands typed keys to a program that only polls for events once
// something waits on its input handle. Waiting consumes no event. The launcher outlives Ctrl+C,
// and with -cp it writes the console's output code page to FILE once the program has ended.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD POLL_MS = 5;
constexpr UINT LAUNCH_FAILED = 255;
constexpr char CODE_PAGE_OPTION[] = "-cp";

char* skip_blanks(char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Cuts the word at p (quoted or not) off the rest; returns the rest.
char* cut_word(char* p) {
  if (*p == '"') {
    char* close = std::strchr(p + 1, '"');
    p = close ? close + 1 : p + std::strlen(p);
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  if (*p == '\0') return p;
  *p = '\0';
  return skip_blanks(p + 1);
}

BOOL WINAPI outlive_control_events(DWORD) { return TRUE; }

void write_code_page(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return;
  std::fprintf(f, "%u\n", GetConsoleOutputCP());
  std::fclose(f);
}

}  // namespace

int main() {
  char* command = cut_word(skip_blanks(GetCommandLineA()));
  const char* code_page_file = nullptr;
  if (std::strncmp(command, CODE_PAGE_OPTION, sizeof CODE_PAGE_OPTION - 1) == 0 &&
      command[sizeof CODE_PAGE_OPTION - 1] == ' ') {
    code_page_file = skip_blanks(command + sizeof CODE_PAGE_OPTION);
    command = cut_word(const_cast<char*>(code_page_file));
  }
  if (*command == '\0') ExitProcess(LAUNCH_FAILED);
  SetConsoleCtrlHandler(outlive_control_events, TRUE);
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
  if (code_page_file) write_code_page(code_page_file);
  ExitProcess(code);
}
