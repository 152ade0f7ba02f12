// Start-up: from the process entry to main (whose last step, EXE_ENTRY, is in machine.cpp), the
// unit initialisations in table order, and the initialisation of the first unit.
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
