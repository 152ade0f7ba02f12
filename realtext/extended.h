// The stored constants that both conversions compute with.
#pragma once

#include "float80/float80.h"

namespace exact {

// Builds each constant from its stored bytes at compile time, so no decimal literal has to be
// converted.
inline constexpr float80::Extended HALF =
    float80::from_stored({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F});
inline constexpr float80::Extended TEN =
    float80::from_stored({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40});
// A tenth has no finite binary form, so this value is rounded, unlike the others.
inline constexpr float80::Extended TENTH =
    float80::from_stored({0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F});
inline constexpr float80::Extended FIVE =
    float80::from_stored({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40});

}  // namespace exact
