// The floating-point state the fuzz targets run under: the system's control word (64-bit
// precision, rounding to nearest) with every exception masked, so that a conversion runs the
// same steps as in the program and an overflow, instead of trapping, shows in the x87 flags.
#pragma once

#include <cstdint>

#include "lifecycle/x87.h"

namespace fuzz {

inline constexpr std::uint16_t SYSTEM_CONTROL_WORD = 0x1332;
inline constexpr std::uint16_t ALL_EXCEPTIONS_MASKED = 0x003F;

inline void enter_system_precision() {
  x87::set_control_word(SYSTEM_CONTROL_WORD | ALL_EXCEPTIONS_MASKED);
  x87::clear_exceptions();
}

// Whether an overflow has happened since the flags were last cleared: error 205 in the program.
inline bool overflowed() { return (x87::status_word() & x87::EXC_OVERFLOW) != 0; }

}  // namespace fuzz
