// --help and --version: written straight to the standard output handle, before the process
// set-up, so that no terminal is touched and no console is set up.
#include "dialogue/options.h"

#include <cstring>

#include "platform/process.h"
#include "platform/win32.h"

namespace {

constexpr UINT WRITE_FAILED = 101;

// The lines of the help, each ended with the platform's line end when written.
constexpr const char* HELP[] = {
    "Usage: product [--help | --version]",
    "Clears the console window, asks for two real numbers, multiplies them in the 80-bit",
    "extended format and shows the product with four decimals.",
    "",
    "  --help     show this help and exit",
    "  --version  show the version and exit",
    "",
    "Exit status: 0 after a normal run; otherwise the number of the run-time error that",
    "ended the run, modulo 256 (106: a number not in the accepted form; 205: a value",
    "beyond the double range).",
    "",
    "The manual page product(1) tells the rest: man product",
};
constexpr const char* VERSION[] = {"product " PRODUCT_VERSION};

// An option given in full or cut short: "--h" is enough, as no other option begins so.
bool names(const char* argument, const char* option) {
  constexpr std::size_t DASHES = 2;
  const std::size_t length = std::strlen(argument);
  return length > DASHES && std::strncmp(argument, option, length) == 0;
}

template <std::size_t Lines>
[[noreturn]] void answer(const char* const (&lines)[Lines]) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  bool written = true;
  auto write = [&](const char* text) {
    DWORD done;
    const auto length = static_cast<DWORD>(std::strlen(text));
    written = written && WriteFile(output, text, length, &done, nullptr) && done == length;
  };
  for (const char* line : lines) {
    write(line);
    write(PLATFORM_LINE_END);
  }
  ExitProcess(written ? 0 : WRITE_FAILED);
}

}  // namespace

void answer_standard_options(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (names(argv[i], "--help")) answer(HELP);
    if (names(argv[i], "--version")) answer(VERSION);
  }
}
