// Start-up: the unit initialisations in table order.
#include "lifecycle/lifecycle.h"
#include "textio/textrec.h"

namespace product {

void SYSTEM_INIT() {
  SYSINITSTDIO();
  INOUTRES = 0;  // whatever the stream set-up left is discarded
}

// A unit counts as initialised only once its routine has returned.
void INITIALIZEUNITS() {
  for (std::int32_t row = 1; row <= INITFINAL.TABLECOUNT; ++row) {
    if (INITFINAL.PROCS[row - 1].INIT) INITFINAL.PROCS[row - 1].INIT();
    INITFINAL.INITCOUNT = row;
  }
}

}  // namespace product
