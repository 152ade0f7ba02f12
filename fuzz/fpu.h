// The floating-point state the fuzz targets run under: the system's control word (64-bit
// precision, rounding to nearest) with every exception masked, so that a conversion runs the
// same steps as in the program and an overflow, instead of trapping, shows in the unit's flags.
#pragma once

#include <cstdint>

#include "float80/float80.h"

namespace fuzz {

inline constexpr std::uint16_t SYSTEM_CONTROL_WORD = 0x1332;
inline constexpr std::uint16_t ALL_EXCEPTIONS_MASKED = 0x003F;

inline void enter_system_precision() {
  float80::set_control_word(SYSTEM_CONTROL_WORD | ALL_EXCEPTIONS_MASKED);
  float80::clear_exceptions();
}

// Whether an overflow has happened since the flags were last cleared: error 205 in the program.
inline bool overflowed() { return (float80::status_word() & float80::EXC_OVERFLOW) != 0; }

}  // namespace fuzz
