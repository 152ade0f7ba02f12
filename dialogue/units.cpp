// The program's unit table: the system core, the object support (nothing to do here) and the
// console device.
#include "console/crt.h"
#include "dialogue/dialogue.h"

namespace product {

INITFINALTABLE INITFINAL = {
    UNIT_COUNT, 0, {{SYSTEM_INIT, nullptr}, {nullptr, nullptr}, {CRT_INIT, nullptr}}};

}  // namespace product
