// The machine steps of the lifecycle that C++ cannot say, in one form per processor.
#pragma once

#include <cstdint>

#include "lifecycle/lifecycle.h"

namespace product {

// A fault taken up from the filter's tables: its run-time error number and its address.
struct HandedOverFault {
  std::int32_t number;
  void* address;
};

// Lowers EXCEPTLEVEL and gives the entry there, with the floating-point unit reset when the
// entry asks for it. Called by JUMPTOHANDLEERRORFRAME.
HandedOverFault* take_up_fault();

// The stack segment of the thread; 0 on a processor without segments.
std::uint16_t stack_segment();

}  // namespace product
