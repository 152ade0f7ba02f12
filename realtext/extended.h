// The stored constants that both conversions compute with.
#pragma once

#include "float80/float80.h"

namespace extended {

using float80::Extended;

// An 80-bit value from the ten bytes in which it is stored (significand low byte first, then the
// sign-and-exponent word).
constexpr Extended from_bytes(float80::Stored stored) { return float80::from_stored(stored); }

inline constexpr Extended HALF = from_bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F});
inline constexpr Extended TEN = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40});
inline constexpr Extended TENTH =
    from_bytes({0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F});
inline constexpr Extended FIVE = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40});

}  // namespace extended
