// The two options that every command answers, before anything else of the program runs.
#pragma once

// When the arguments ask for --help or --version (or an unambiguous abbreviation, before any
// "--"), writes the answer on the standard output and ends the process: 0, or 101 when the
// answer could not be written. Any other argument is ignored and the call returns.
void answer_standard_options(int argc, char** argv);
