// The product dialogue.
#pragma once

// The factors and their product, as doubles.
extern double NUMBER1, NUMBER2, REZ;

namespace dialogue {

// Runs the unit initialisations and the dialogue once, then ends the process.
[[noreturn]] void main();

}  // namespace dialogue
