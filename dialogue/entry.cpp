// The process entry of the product program: the platform's set-up, then the system's start-up
// with the program's unit table and main routine.
#include "dialogue/dialogue.h"

#ifndef _WIN32
#include "platform/posix/process.h"
#endif

int main() {
#ifndef _WIN32
  posix_process_setup();
#endif
  product::mainCRTStartup(product::INITFINAL, product::main);
}
