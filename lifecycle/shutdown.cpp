// Shutdown: exit procedures, unit finalisations in reverse order, the report, the final
// flushes and the exit code.
#include "lifecycle/lifecycle.h"

namespace product {

std::int32_t operatingsystem_result = 0;
PROCEDURE EXITPROC = nullptr;

void DO_EXIT() {
  INTERNALEXIT();
  SYSTEM_EXIT();
}

void HALT(std::uint8_t code) {
  operatingsystem_result = code;
  DO_EXIT();
}

// Each exit procedure leaves its slot before it runs, and each unit its count before it is
// finalised, so that an error during shutdown, which starts it over, runs neither twice.
void INTERNALEXIT() {
  while (EXITPROC) {
    INOUTRES = 0;
    const PROCEDURE exit_procedure = EXITPROC;
    EXITPROC = nullptr;
    exit_procedure();
  }
  FINALIZEUNITS();
  if (ERRORADDR) write_report();
  FLUSH(OUTPUT);
  FLUSH(ERROUTPUT);
  FLUSH(STDOUT);
  FLUSH(STDERR);
}

void FINALIZEUNITS() {
  INITFINALTABLE& units = *entry_information.INITFINAL;
  while (units.INITCOUNT > 0) {
    --units.INITCOUNT;
    if (units.PROCS[units.INITCOUNT].FINAL) units.PROCS[units.INITCOUNT].FINAL();
  }
}

// The streams stay open: the standard handles belong to the console.
void SYSTEM_EXIT() {
  REMOVE_EXCEPTION_HANDLERS();
  ExitProcess(static_cast<UINT>(operatingsystem_result));
}

}  // namespace product
