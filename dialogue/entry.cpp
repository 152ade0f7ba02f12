// The process entry of the product program: the platform's set-up, then the system's start-up
// with the program's unit table and main routine.
#include "dialogue/dialogue.h"
#include "platform/process.h"

int main() {
  platform_process_setup();
  product::mainCRTStartup(product::INITFINAL, product::main);
}
