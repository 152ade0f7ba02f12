// The product dialogue.
#pragma once

#include "lifecycle/lifecycle.h"

namespace product {

// The factors and their product, as doubles.
extern double NUMBER1, NUMBER2, REZ;

// The program's unit table: the system core, the object support and the console device.
extern INITFINALTABLE INITFINAL;

// Runs the unit initialisations and the dialogue once, then ends the process.
[[noreturn]] void main();

}  // namespace product
