// The process entry of the product program: the standard options, the platform's set-up, then
// the system's start-up with the program's unit table and main routine.
#include "dialogue/dialogue.h"
#include "dialogue/options.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  answer_standard_options(argc, argv);
  platform_process_setup();
  product::mainCRTStartup(product::INITFINAL, product::main);
}
