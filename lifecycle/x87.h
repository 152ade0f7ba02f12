// Direct access to the x87 unit's control and status words.
#pragma once

#include <cstdint>

namespace x87 {

// Status word bits of the exceptions that the system cares about.
inline constexpr std::uint16_t EXC_INVALID = 0x01;
inline constexpr std::uint16_t EXC_ZERO_DIVIDE = 0x04;
inline constexpr std::uint16_t EXC_OVERFLOW = 0x08;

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

}  // namespace x87
