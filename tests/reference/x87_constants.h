// The stored constants of the number text as the x87's own long double values.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace x87_constants {

constexpr long double from_bytes(std::array<std::uint8_t, 10> stored) {
  struct Image {
    std::uint8_t b[sizeof(long double)];
  } image{};
  for (std::size_t i = 0; i < stored.size(); ++i) image.b[i] = stored[i];
  return std::bit_cast<long double>(image);
}

inline constexpr long double HALF = from_bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F});
inline constexpr long double TEN = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40});
inline constexpr long double TENTH =
    from_bytes({0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F});
inline constexpr long double FIVE = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40});

}  // namespace x87_constants
