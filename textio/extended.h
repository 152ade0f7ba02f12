// The exact helpers and stored constants that both conversions compute with.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace extended {

// An 80-bit value from the ten bytes in which it is stored (significand low byte first, then the
// sign-and-exponent word).
constexpr long double from_bytes(std::array<std::uint8_t, 10> stored) {
  struct Image {
    std::uint8_t b[sizeof(long double)];
  } image{};
  for (int i = 0; i < 10; ++i) image.b[i] = stored[i];
  return std::bit_cast<long double>(image);
}

inline constexpr long double HALF = from_bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F});
inline constexpr long double TEN = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40});
inline constexpr long double TENTH =
    from_bytes({0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F});
inline constexpr long double FIVE = from_bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40});

// Every |x| of 2^63 or more is whole in a 64-bit significand.
inline constexpr long double TWO_TO_63 = 9223372036854775808.0L;

// x truncated toward zero, as a 64-bit integer; out of range (or NaN) gives the x87's integer
// indefinite, as its store instruction does.
inline std::int64_t trunc(long double x) {
  long double magnitude = x < 0 ? -x : x;
  if (!(magnitude < TWO_TO_63)) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

// x truncated toward zero, kept as an 80-bit value; exact.
inline long double int_part(long double x) {
  long double magnitude = x < 0 ? -x : x;
  if (!(magnitude < TWO_TO_63)) return x;
  return static_cast<long double>(static_cast<std::int64_t>(x));
}

// x - int(x); exact, since both share sign and the difference needs no more bits.
inline long double frac(long double x) { return x - int_part(x); }

}  // namespace extended
