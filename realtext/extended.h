// The stored constants that both conversions compute with.
#pragma once

#include "realtext/exact.h"

namespace exact {

inline constexpr long double HALF = from_bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F});
inline constexpr long double TEN = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40});
inline constexpr long double TENTH =
    from_bytes({0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F});
inline constexpr long double FIVE = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40});

}  // namespace exact
