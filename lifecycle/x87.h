// Direct access to the x87 unit's control and status words and to the SSE control register.
#pragma once

#include <cstdint>

namespace x87 {

// Exception bits, the same in the status word (flags) and the control word (masks).
inline constexpr std::uint16_t EXC_INVALID = 0x01;
inline constexpr std::uint16_t EXC_ZERO_DIVIDE = 0x04;
inline constexpr std::uint16_t EXC_OVERFLOW = 0x08;
inline constexpr std::uint16_t EXCEPTION_MASKS = 0x3F;  // all six exceptions

// The control word's defined fields; the reserved bits may read back as the processor likes.
inline constexpr std::uint16_t CONTROL_FIELDS = 0x1F3F;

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

inline std::uint32_t mxcsr() {
  std::uint32_t value;
  asm volatile("stmxcsr %0" : "=m"(value) : : "memory");
  return value;
}

inline void set_mxcsr(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value) : "memory"); }

}  // namespace x87
