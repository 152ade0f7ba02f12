// Shutdown: unit finalisations in reverse order, the final flushes and the exit code.
#include "lifecycle/lifecycle.h"
#include "textio/textrec.h"

namespace product {

std::int32_t operatingsystem_result = 0;

namespace {

void INTERNALEXIT() {
  FINALIZEUNITS();
  FLUSH(OUTPUT);
  FLUSH(ERROUTPUT);
  FLUSH(STDOUT);
  FLUSH(STDERR);
}

[[noreturn]] void SYSTEM_EXIT() { ExitProcess(static_cast<UINT>(operatingsystem_result)); }

}  // namespace

// The count is lowered before each call, so a unit is never finalised twice.
void FINALIZEUNITS() {
  while (INITFINAL.INITCOUNT > 0) {
    --INITFINAL.INITCOUNT;
    if (INITFINAL.PROCS[INITFINAL.INITCOUNT].FINAL) INITFINAL.PROCS[INITFINAL.INITCOUNT].FINAL();
  }
}

void DO_EXIT() {
  INTERNALEXIT();
  SYSTEM_EXIT();
}

void HALT(std::uint8_t code) {
  operatingsystem_result = code;
  DO_EXIT();
}

}  // namespace product
