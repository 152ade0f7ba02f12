// The product dialogue.
#pragma once

namespace product {

// The factors and their product, as doubles.
extern double NUMBER1, NUMBER2, REZ;

// Runs the unit initialisations and the dialogue once, then ends the process.
[[noreturn]] void main();

}  // namespace product
