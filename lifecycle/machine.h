// The machine steps of the lifecycle that C++ cannot say, in their x86-64 and i386 forms.
#pragma once

#include <cstdint>

#include "lifecycle/lifecycle.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "the lifecycle is written for x86-64 and i386"
#endif

namespace product {

// A fault taken up from the filter's tables: its run-time error number and its address.
struct HandedOverFault {
  std::int32_t number;
  void* address;
};

// Lowers EXCEPTLEVEL and gives the entry there, with the floating-point unit reset when the
// entry asks for it. Called by JUMPTOHANDLEERRORFRAME.
HandedOverFault* take_up_fault();

// The stack segment of the thread.
std::uint16_t stack_segment();

}  // namespace product
