// Program lifecycle: the unit table, start-up, shutdown and the check after each call.
#pragma once

#include <cstdint>

namespace product {

// One row of the unit table: a unit's initialisation and finalisation, either may be absent.
struct INITFINALENTRY {
  void (*INIT)();
  void (*FINAL)();
};

struct INITFINALTABLE {
  std::int32_t TABLECOUNT;
  std::int32_t INITCOUNT;  // units initialised so far
  INITFINALENTRY PROCS[3];
};

// The unit table of the program; the program defines it, with SYSTEM_INIT in its first row.
extern INITFINALTABLE INITFINAL;

// The exit code handed to the platform at the very end.
extern std::int32_t operatingsystem_result;

// The initialisation of the first unit: the standard streams on the standard handles.
void SYSTEM_INIT();

void INITIALIZEUNITS();
void FINALIZEUNITS();
[[noreturn]] void DO_EXIT();
[[noreturn]] void HALT(std::uint8_t code);

// Ends the program when the last input/output operation failed.
void IOCHECK();

}  // namespace product
