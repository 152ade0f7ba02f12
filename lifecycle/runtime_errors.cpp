// The check after every input/output call.
#include "lifecycle/lifecycle.h"
#include "textio/textrec.h"

namespace product {

// The result is cleared before the program ends, so that the final flushes still run.
void IOCHECK() {
  if (INOUTRES == 0) return;
  const std::uint16_t result = INOUTRES;
  INOUTRES = 0;
  HALT(static_cast<std::uint8_t>(result));
}

}  // namespace product
