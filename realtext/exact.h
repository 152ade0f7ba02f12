// 80-bit extended values held exactly in integers, and the unit's rounded steps on them: the
// number text computes with these what the unit computes, bit for bit, without its latency.
// Every step rounds to a 64-bit significand, to nearest with ties to even, as the unit does under
// the system's control word.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "float80/float80.h"

namespace exact {

// The stored format: a 64-bit significand with an explicit integer bit (low byte first), then a
// word of the sign and a 15-bit exponent biased by 16383.
inline constexpr int STORED_BYTES = 10;
inline constexpr int SIGNIFICAND_BYTES = 8;
inline constexpr std::uint16_t SIGN_BIT = 0x8000;
inline constexpr std::uint16_t EXPONENT_MASK = 0x7FFF;  // all ones: infinities and NaNs
inline constexpr std::uint64_t INTEGER_BIT = 1ull << 63;
inline constexpr int EXPONENT_BIAS = 16383;
inline constexpr int SIGNIFICAND_BITS = 64;

// A value significand × 2^exponent, never negative; the significand's top bit is set unless the
// value is 0 ({}). A plain aggregate, so that a ring of them costs nothing until it is written.
// The exponent is a machine word: a Real passes in two registers, and a narrower exponent would be
// loaded from memory with the padding after it, a load no store can forward.
struct Real {
  std::uint64_t significand;
  std::intptr_t exponent;
};

constexpr bool is_zero(Real x) { return x.significand == 0; }

// The value of a stored significand and exponent field, sign aside. The field 0 holds the
// denormals and the pseudo-denormals, which count in the exponent of the field 1.
constexpr Real from_fields(std::uint64_t significand, int exponent_field) {
  if (significand == 0) return {};
  const int shift = std::countl_zero(significand);
  const int field = exponent_field == 0 ? 1 : exponent_field;
  return {significand << shift, field - EXPONENT_BIAS - (SIGNIFICAND_BITS - 1) - shift};
}

// A limit no value reaches.
inline constexpr Real ABOVE_ALL = {INTEGER_BIT, INT32_MAX / 2};

// The powers of ten below 2^64: 10^0 to 10^19.
inline constexpr int DECIMAL_POWERS_COUNT = 20;
inline constexpr std::array<std::uint64_t, DECIMAL_POWERS_COUNT> DECIMAL_POWERS = [] {
  std::array<std::uint64_t, DECIMAL_POWERS_COUNT> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Bytes as a word, the first byte lowest, whatever the processor's byte order: a plain load
// where that order is the processor's.
template <typename Word>
inline Word little_endian(const std::uint8_t* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  static_assert(sizeof(Word) == 8 || sizeof(Word) == 2);
  if constexpr (std::endian::native == std::endian::big)
    w = sizeof(Word) == 8 ? static_cast<Word>(__builtin_bswap64(w))
                          : static_cast<Word>(__builtin_bswap16(static_cast<std::uint16_t>(w)));
  return w;
}

template <typename Word>
inline void put_little_endian(std::uint8_t* p, Word w) {
  if constexpr (std::endian::native == std::endian::big)
    w = sizeof(Word) == 8 ? static_cast<Word>(__builtin_bswap64(w))
                          : static_cast<Word>(__builtin_bswap16(static_cast<std::uint16_t>(w)));
  std::memcpy(p, &w, sizeof w);
}

// The fields of the ten stored bytes (float80::stored and float80::from_stored are the one pair
// of conversions between a value and them): the significand, and the word of the sign and
// exponent. At run time each is read as one word.
constexpr std::uint64_t significand_of(const float80::Stored& stored) {
  if (!std::is_constant_evaluated()) return little_endian<std::uint64_t>(stored.data());
  std::uint64_t significand = 0;
  for (int i = SIGNIFICAND_BYTES - 1; i >= 0; --i) significand = significand << 8 | stored[i];
  return significand;
}

constexpr std::uint16_t sign_exponent_of(const float80::Stored& stored) {
  if (!std::is_constant_evaluated())
    return little_endian<std::uint16_t>(stored.data() + SIGNIFICAND_BYTES);
  return static_cast<std::uint16_t>(stored[SIGNIFICAND_BYTES + 1] << 8 | stored[SIGNIFICAND_BYTES]);
}

// The magnitude of a stored value (finite).
constexpr Real magnitude_of(const float80::Stored& stored) {
  return from_fields(significand_of(stored), sign_exponent_of(stored) & EXPONENT_MASK);
}

// A constant the compiler computed in the 80-bit format (non-negative and finite).
constexpr Real of(float80::Extended value) { return magnitude_of(float80::stored(value)); }

// A value of the format's normal range, stored.
constexpr float80::Extended value_of(Real x) {
  const auto field = static_cast<std::uint16_t>(x.exponent + EXPONENT_BIAS + SIGNIFICAND_BITS - 1);
  float80::Stored stored{};
  if (!std::is_constant_evaluated()) {
    put_little_endian(stored.data(), x.significand);
    put_little_endian(stored.data() + SIGNIFICAND_BYTES, field);
    return float80::from_stored(stored);
  }
  for (int i = 0; i < SIGNIFICAND_BYTES; ++i)
    stored[i] = static_cast<std::uint8_t>(x.significand >> (8 * i));
  stored[SIGNIFICAND_BYTES] = static_cast<std::uint8_t>(field);
  stored[SIGNIFICAND_BYTES + 1] = static_cast<std::uint8_t>(field >> 8);
  return float80::from_stored(stored);
}

constexpr bool less(Real a, Real b) {
  if (is_zero(a) || is_zero(b)) return is_zero(a) && !is_zero(b);
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

// (high × 2^64 + low) × 2^exponent, rounded to 64 bits.
constexpr Real rounded(std::uint64_t high, std::uint64_t low, std::int32_t exponent) {
  if (high == 0) {
    if (low == 0) return {};
    const int shift = std::countl_zero(low);
    return {low << shift, exponent - shift};
  }
  const int shift = SIGNIFICAND_BITS - std::countl_zero(high);  // the bits of high: 1 to 64
  const bool whole_word = shift == SIGNIFICAND_BITS;
  std::uint64_t kept = whole_word ? high : high << (SIGNIFICAND_BITS - shift) | low >> shift;
  const std::uint64_t dropped = whole_word ? low : low << (SIGNIFICAND_BITS - shift);
  constexpr std::uint64_t HALF = 1ull << 63;  // of the dropped bits, left-aligned
  if (dropped > HALF || (dropped == HALF && (kept & 1) != 0)) {
    if (++kept == 0) return {INTEGER_BIT, exponent + shift + 1};
  }
  return {kept, exponent + shift};
}

constexpr Real sum(Real a, Real b) {
  if (is_zero(a)) return b;
  if (is_zero(b)) return a;
  if (a.exponent < b.exponent) {
    const Real larger = b;
    b = a;
    a = larger;
  }
  const int apart = a.exponent - b.exponent;
  if (apart > SIGNIFICAND_BITS) return a;  // b lies below half a unit of a's last place
  // The exact sum in units of b's last place.
  std::uint64_t high = apart == 0 ? 0 : a.significand >> (SIGNIFICAND_BITS - apart);
  std::uint64_t low = apart == SIGNIFICAND_BITS ? 0 : a.significand << apart;
  low += b.significand;
  high += low < b.significand;
  return rounded(high, low, b.exponent);
}

// The whole part of x below 2^64, and the rest of x after it; both exact.
constexpr std::uint64_t whole(Real x) {
  if (x.exponent <= -SIGNIFICAND_BITS) return 0;
  return x.significand >> -x.exponent;
}

constexpr Real fraction(Real x) {
  if (x.exponent >= 0) return {};
  if (x.exponent <= -SIGNIFICAND_BITS) return x;
  const std::uint64_t bits = x.significand & ((1ull << -x.exponent) - 1);
  return rounded(0, bits, x.exponent);
}

// x − n for a whole n ≤ x below 2^63: exact, since it needs no more bits than x.
constexpr Real minus(Real x, std::uint64_t n) {
  if (n == 0) return x;
  return rounded(0, x.significand - (n << -x.exponent), x.exponent);
}

// x × 10 = 5·significand × 2^(exponent + 1), rounded. For a significand with its top bit set
// the product's high word is 2, 3 or 4: its last 2 bits round away, or 3 from 4 on.
constexpr Real tenfold(Real x) {
  const std::uint64_t m = x.significand;
  const std::uint64_t low = (m << 2) + m;
  const std::uint64_t high = (m >> 62) + (low < m);
  if (high == 0) return {};
  const int shift = high >= 4 ? 3 : 2;
  std::uint64_t kept = high << (SIGNIFICAND_BITS - shift) | low >> shift;
  const std::uint64_t dropped = low << (SIGNIFICAND_BITS - shift);
  constexpr std::uint64_t HALF = 1ull << 63;  // of the dropped bits, left-aligned
  if (dropped > HALF || (dropped == HALF && (kept & 1) != 0)) {
    if (++kept == 0) return {INTEGER_BIT, x.exponent + 1 + shift + 1};
  }
  return {kept, x.exponent + 1 + shift};
}

// x / 10 = (c·significand / 5) × 2^(exponent − 1 − log2 c), with c = 4 where that keeps the
// quotient's top bit set, else 8. A fifth is never half-way, so rounding is (c·r + 2) / 5 on the
// remainder r.
inline constexpr std::uint64_t TENTH_BY_FOUR = 5ull << 61;  // from here on c = 4

constexpr Real tenth(Real x) {
  const std::uint64_t m = x.significand, q = m / 5, r = m % 5;
  if (m >= TENTH_BY_FOUR) return {4 * q + (4 * r + 2) / 5, x.exponent - 3};
  return {8 * q + (8 * r + 2) / 5, x.exponent - 4};
}

// The chains that dominate long conversions, four steps at a time (exact_chains.cpp).

// The quotients x, x/10, (x/10)/10, ... as long as they lie above floor; the k-th (from 0) goes
// to ring[k % QUOTIENT_RING], so the ring ends with the last ones. Returns how many there were.
inline constexpr int QUOTIENT_RING = 18;
int quotients_above(Real x, Real floor, Real (&ring)[QUOTIENT_RING]);

// x multiplied by ten while it lies below limit, at most `most` times; steps tells how often.
Real tenfold_below(Real x, Real limit, std::int32_t most, std::int32_t& steps);

}  // namespace exact
