// Unsigned 128-bit numbers in two words, for scaling values by powers of ten (far_digits.cpp).
#pragma once

#include <cstdint>

namespace exact {

struct Wide {
  std::uint64_t high, low;
};

constexpr Wide multiply(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  constexpr std::uint64_t LOW_HALF = 0xFFFFFFFF;
  const std::uint64_t a0 = a & LOW_HALF, a1 = a >> 32, b0 = b & LOW_HALF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & LOW_HALF) + (p10 & LOW_HALF);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & LOW_HALF)};
#endif
}

constexpr Wide plus(Wide a, Wide b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low), low};
}

constexpr Wide plus(Wide a, std::uint64_t b) { return plus(a, Wide{0, b}); }

constexpr Wide minus(Wide a, Wide b) { return {a.high - b.high - (a.low < b.low), a.low - b.low}; }

constexpr bool less(Wide a, Wide b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

// a shifted right, the bits shifted out dropped.
constexpr Wide shifted_right(Wide a, int bits) {
  if (bits == 0) return a;
  if (bits >= 128) return {0, 0};
  if (bits >= 64) return {0, a.high >> (bits - 64)};
  return {a.high >> bits, a.high << (64 - bits) | a.low >> bits};
}

}  // namespace exact
