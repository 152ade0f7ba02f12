// The process entry of the product program.
#include "dialogue/dialogue.h"

int main() { product::main(); }
