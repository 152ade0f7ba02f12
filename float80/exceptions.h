// The unit's six exceptions: the same bits flag them in the status word and mask them in the
// control word.
#pragma once

#include <cstdint>

namespace float80 {

inline constexpr std::uint16_t EXC_INVALID = 0x01;
inline constexpr std::uint16_t EXC_DENORMAL = 0x02;
inline constexpr std::uint16_t EXC_ZERO_DIVIDE = 0x04;
inline constexpr std::uint16_t EXC_OVERFLOW = 0x08;
inline constexpr std::uint16_t EXC_UNDERFLOW = 0x10;
inline constexpr std::uint16_t EXC_PRECISION = 0x20;
inline constexpr std::uint16_t EXCEPTION_MASKS = 0x3F;  // all six exceptions

}  // namespace float80
