// Start-up: from the process entry to main, the unit initialisations in table order, and the
// initialisation of the first unit.
#include "lifecycle/lifecycle.h"
#include "lifecycle/machine.h"

namespace product {

bool ISCONSOLE = false;
PROCEDURE INITPROC = nullptr;
ENTRYINFORMATION entry_information = {};
std::uint16_t start_stack_segment = 0;

void mainCRTStartup(INITFINALTABLE& units, PROCEDURE main) {
  ISCONSOLE = true;
  ENTRYINFORMATION info;
  SETUPENTRYINFORMATION(info, units, main);
  EXE_ENTRY(info);
}

void SETUPENTRYINFORMATION(ENTRYINFORMATION& info, INITFINALTABLE& units, PROCEDURE main) {
  info.INITFINAL = &units;
  info.MAIN = main;
}

// The filter comes first, so that every later fault reaches it. main is called with the frame
// pointer cleared, on a stack aligned as for any call: the frame record it keeps names no
// caller frame, and every backtrace ends with the return from main into this routine.
void EXE_ENTRY(const ENTRYINFORMATION& info) {
  entry_information = info;
  INSTALL_EXCEPTION_HANDLERS();
  start_stack_segment = stack_segment();
#if defined(__x86_64__)
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"  // clear of the red zone
      "and $-16, %%rsp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "ud2"
      :
      : "r"(info.MAIN)
      : "memory");
#else
  asm volatile(
      "and $-16, %%esp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%0\n\t"
      "ud2"
      :
      : "r"(info.MAIN)
      : "memory");
#endif
  __builtin_unreachable();
}

void INSTALL_EXCEPTION_HANDLERS() { SetUnhandledExceptionFilter(SYSWIN32_I386_EXCEPTION_HANDLER); }

void REMOVE_EXCEPTION_HANDLERS() { SetUnhandledExceptionFilter(nullptr); }

// A unit counts as initialised only once its routine has returned.
void INITIALIZEUNITS() {
  INITFINALTABLE& units = *entry_information.INITFINAL;
  for (std::int32_t row = 1; row <= units.TABLECOUNT; ++row) {
    if (units.PROCS[row - 1].INIT) units.PROCS[row - 1].INIT();
    units.INITCOUNT = row;
  }
  if (INITPROC) INITPROC();
}

// SSE is not known to be usable at the first set-up, so the processor probe sets the unit up
// once more.
void SYSTEM_INIT() {
  SYSRESETFPU();
  SYSINITFPU();
  CPUCODEINIT();
  SYSINITSTDIO();
  INOUTRES = 0;  // whatever the stream set-up left is discarded
}

}  // namespace product
