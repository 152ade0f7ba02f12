// The program's unit table: the system core, the object support (nothing to do here) and the
// console device.
#include "console/crt.h"
#include "lifecycle/lifecycle.h"

namespace product {

INITFINALTABLE INITFINAL = {
    3, 0, {{SYSTEM_INIT, nullptr}, {nullptr, nullptr}, {CRT_INIT, nullptr}}};

}  // namespace product
