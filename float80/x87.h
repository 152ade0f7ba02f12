// The x87 unit's own instructions for its control and status words, on x86 and x86-64.
#pragma once

#include <cstdint>

namespace x87 {

inline std::uint16_t control_word() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}

inline void set_control_word(std::uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw) : "memory"); }

inline std::uint16_t status_word() {
  std::uint16_t sw;
  asm volatile("fnstsw %0" : "=am"(sw) : : "memory");
  return sw;
}

// Discards the exception flags (and any pending exception) without waiting.
inline void clear_exceptions() { asm volatile("fnclex" : : : "memory"); }

// Waits until the unit has finished; a pending unmasked exception is delivered here.
inline void wait() { asm volatile("fwait" : : : "memory"); }

// Waits once x is computed.
inline long double waited(long double x) {
  asm volatile("fwait" : "+t"(x));
  return x;
}

// Compares x with zero, the result unused: an unsupported operand or a NaN is an invalid
// operation, which a wait then delivers.
inline void compare_with_zero(long double x) { asm volatile("ftst" : : "t"(x) : "cc"); }

}  // namespace x87
