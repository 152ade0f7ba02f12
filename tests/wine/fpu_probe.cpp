// Test-only: the floating-point environment that the system's start-up leaves under Windows, and
// the way a real overflow reaches the fault filter. Runs the start-up of the first unit as the
// program does, then writes
//   control word XXXX
//   mxcsr XXXXXXXX
// and stores a value beyond the double range; the fault filter is watched on the way:
//   exception XXXXXXXX
// and the run ends as the system ends it, with the report of run-time error 205.
#include "float80/x87.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/sse.h"

namespace {

constexpr int CONTROL_WORD_DIGITS = 4;
constexpr int REGISTER_DIGITS = 8;
constexpr int LINE_CAPACITY = 64;

product::INITFINALTABLE UNITS = {
    .TABLECOUNT = product::UNIT_COUNT,
    .INITCOUNT = 0,
    .PROCS = {{product::SYSTEM_INIT, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}};
LPTOP_LEVEL_EXCEPTION_FILTER system_filter;

volatile long double beyond_double = 1e400L;
volatile double stored;

void write_line(const char* label, unsigned long value, int digits) {
  static const char hex[] = "0123456789abcdef";
  char line[LINE_CAPACITY];
  int n = 0;
  while (*label) line[n++] = *label++;
  line[n++] = ' ';
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) line[n++] = hex[(value >> shift) & 15];
  line[n++] = '\r';
  line[n++] = '\n';
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
}

// Notes the exception code, then lets the system's filter decide as it would alone.
LONG WINAPI watch(EXCEPTION_POINTERS* pointers) {
  write_line("exception", pointers->ExceptionRecord->ExceptionCode, REGISTER_DIGITS);
  return system_filter(pointers);
}

void probe() {
  product::INITIALIZEUNITS();
  write_line("control word", x87::control_word(), CONTROL_WORD_DIGITS);
  write_line("mxcsr", sse::mxcsr(), REGISTER_DIGITS);
  system_filter = SetUnhandledExceptionFilter(watch);
  stored = beyond_double;  // the store raises the overflow; the next x87 instruction delivers it
  stored = stored * 2;
  product::DO_EXIT();
}

}  // namespace

int main() { product::mainCRTStartup(UNITS, probe); }
