// Unsigned 128-bit numbers in two words, for the software unit's exact products, sums and
// quotients before they are rounded; processors without a 128-bit type get the same in halves.
#pragma once

#include <bit>
#include <cstdint>

namespace float80::core {

struct Wide {
  std::uint64_t high, low;
};

constexpr int bit_length(std::uint64_t x) { return 64 - std::countl_zero(x); }
constexpr int bit_length(Wide m) {
  return m.high != 0 ? 64 + bit_length(m.high) : bit_length(m.low);
}

constexpr bool is_zero(Wide m) { return (m.high | m.low) == 0; }

constexpr Wide shifted_right(Wide m, int bits) {
  if (bits <= 0) return m;
  if (bits >= 128) return {0, 0};
  if (bits >= 64) return {0, m.high >> (bits - 64)};
  return {m.high >> bits, m.high << (64 - bits) | m.low >> bits};
}

constexpr Wide shifted_left(Wide m, int bits) {
  if (bits <= 0) return m;
  if (bits >= 128) return {0, 0};
  if (bits >= 64) return {m.low << (bits - 64), 0};
  return {m.high << bits | m.low >> (64 - bits), m.low << bits};
}

constexpr bool bit_at(Wide m, int i) {
  if (i < 0 || i >= 128) return false;
  return ((i >= 64 ? m.high >> (i - 64) : m.low >> i) & 1) != 0;
}

// Whether any of the bits below position i is set.
constexpr bool below(Wide m, int i) {
  if (i <= 0) return false;
  if (i >= 128) return !is_zero(m);
  if (i >= 64) return m.low != 0 || (i > 64 && (m.high << (128 - i)) != 0);
  return (m.low << (64 - i)) != 0;
}

constexpr Wide plus(Wide a, Wide b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr Wide minus(Wide a, Wide b) {
  return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr bool less(Wide a, Wide b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

constexpr Wide product(std::uint64_t a, std::uint64_t b) {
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

// (high × 2^64) / d for high below d: the quotient fits a word; the remainder goes to rest.
constexpr std::uint64_t quotient(std::uint64_t high, std::uint64_t d, std::uint64_t& rest) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 n = static_cast<unsigned __int128>(high) << 64;
  rest = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#else
  // One quotient bit a step; the remainder stays below d, with its bit 64 held apart.
  std::uint64_t r = high, q = 0;
  for (int i = 0; i < 64; ++i) {
    const bool carry = (r >> 63) != 0;
    r <<= 1;
    q <<= 1;
    if (carry || r >= d) {
      r -= d;
      q |= 1;
    }
  }
  rest = r;
  return q;
#endif
}

}  // namespace float80::core
