// The software unit's representation of the 80-bit format and its rounding: a value is the
// stored significand (with its explicit integer bit) and the sign-and-exponent word, and every
// result is rounded as the x87 rounds it, under the control word's precision and rounding fields,
// with the six exception flags it raises.
#pragma once

#include <bit>
#include <cstdint>

#include "float80/exceptions.h"
#include "float80/wide.h"

namespace float80::core {

struct Value {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

inline constexpr std::uint16_t SIGN = 0x8000;
inline constexpr std::uint16_t ALL_ONES = 0x7FFF;  // the exponent field of infinities and NaNs
inline constexpr std::uint64_t INTEGER_BIT = 1ull << 63;
inline constexpr std::uint64_t QUIET_BIT = 1ull << 62;
inline constexpr int BIAS = 16383;
inline constexpr int SIGNIFICAND_BITS = 64;
// An unmasked overflow or underflow leaves its result with the exponent brought back into range.
inline constexpr int BIAS_ADJUST = 24576;

// The exception bits by the short names the operations use.
inline constexpr std::uint16_t INVALID = EXC_INVALID, DENORMAL = EXC_DENORMAL,
                               ZERO_DIVIDE = EXC_ZERO_DIVIDE, OVERFLOW = EXC_OVERFLOW,
                               UNDERFLOW = EXC_UNDERFLOW, PRECISION = EXC_PRECISION;

// The control word's fields.
inline constexpr int PRECISION_SHIFT = 8, ROUNDING_SHIFT = 10;
inline constexpr std::uint16_t FIELD_MASK = 3;
enum Rounding { TO_NEAREST = 0, DOWN = 1, UP = 2, TO_ZERO = 3 };
// Precision control: 24, 53 or 64 bits; the reserved setting rounds to 64 bits, as on the x87.
constexpr int precision_of(std::uint16_t control) {
  constexpr int BITS[] = {24, 64, 53, 64};
  return BITS[(control >> PRECISION_SHIFT) & FIELD_MASK];
}
constexpr Rounding rounding_of(std::uint16_t control) {
  return static_cast<Rounding>((control >> ROUNDING_SHIFT) & FIELD_MASK);
}

// The operands as the unit sorts them. The field 0 holds zeros, denormals and pseudo-denormals
// (integer bit set); an exponent neither 0 nor all ones without the integer bit is an unnormal,
// and all ones without it a pseudo-infinity or pseudo-NaN: those three are unsupported.
enum class Class { zero, denormal, normal, infinity, quiet_nan, signaling_nan, unsupported };

constexpr Class classify(Value v) {
  const int field = v.sign_exponent & ALL_ONES;
  const bool integer = (v.significand & INTEGER_BIT) != 0;
  if (field == 0) return v.significand == 0 ? Class::zero : Class::denormal;
  if (field != ALL_ONES) return integer ? Class::normal : Class::unsupported;
  if (!integer) return Class::unsupported;
  if ((v.significand << 1) == 0) return Class::infinity;
  return (v.significand & QUIET_BIT) != 0 ? Class::quiet_nan : Class::signaling_nan;
}

constexpr bool is_nan(Class c) { return c == Class::quiet_nan || c == Class::signaling_nan; }
constexpr bool is_negative(Value v) { return (v.sign_exponent & SIGN) != 0; }
constexpr std::uint16_t sign_of(bool negative) { return negative ? SIGN : 0; }

inline constexpr Value INDEFINITE = {INTEGER_BIT | QUIET_BIT, SIGN | ALL_ONES};
constexpr Value zero(bool negative) { return {0, sign_of(negative)}; }
constexpr Value infinity(bool negative) {
  return {INTEGER_BIT, static_cast<std::uint16_t>(sign_of(negative) | ALL_ONES)};
}

// A finite non-zero value as significand × 2^exponent, the significand's top bit set.
struct Unpacked {
  bool negative;
  std::int32_t exponent;
  std::uint64_t significand;
};

constexpr Unpacked unpack(Value v) {
  const int field = v.sign_exponent & ALL_ONES;
  const int shift = std::countl_zero(v.significand);
  return {is_negative(v), (field == 0 ? 1 : field) - BIAS - (SIGNIFICAND_BITS - 1) - shift,
          v.significand << shift};
}

// A format to round into: its precision, and the exponents of the leading bit of its smallest and
// largest normal values. Denormals keep the precision's last place there: under a reduced
// precision control, the unit's denormals have fewer bits too.
struct Format {
  int precision;
  std::int32_t min_exponent, max_exponent;
  bool adjusts;  // an unmasked overflow or underflow still gives a result (a register's)
};

constexpr Format extended_format(std::uint16_t control) {
  return {precision_of(control), 1 - BIAS, BIAS, true};
}
inline constexpr Format DOUBLE_FORMAT = {53, -1022, 1023, false};
inline constexpr Format SINGLE_FORMAT = {24, -126, 127, false};

// A rounded result: kept × 2^exponent (kept below 2^precision; 0 for a zero), or an infinity.
struct Rounded {
  bool negative;
  bool infinite;
  std::int32_t exponent;
  std::uint64_t kept;
};

// The bits of m above `drop` bits, rounded by the mode; inexact tells whether any bit went, and
// carried whether rounding up made them one bit longer than the precision (they are then given
// one bit shorter, one place up). The sticky bit stands for bits below m that are not all zero,
// always below the rounding bit.
constexpr std::uint64_t round_bits(Wide m, bool sticky, int drop, bool negative, Rounding mode,
                                   bool& inexact, bool& carried, int precision) {
  if (drop <= 0) {
    inexact = sticky;
    carried = false;
    return m.low << -drop;
  }
  const std::uint64_t kept = shifted_right(m, drop).low;
  const bool round_bit = bit_at(m, drop - 1);
  const bool rest = sticky || below(m, drop - 1);
  inexact = round_bit || rest;
  bool up = false;
  switch (mode) {
    case TO_NEAREST: up = round_bit && (rest || (kept & 1) != 0); break;
    case DOWN: up = inexact && negative; break;
    case UP: up = inexact && !negative; break;
    case TO_ZERO: break;
  }
  if (!up) {
    carried = false;
    return kept;
  }
  carried = kept == ~0ull || bit_length(kept + 1) > precision;
  if (kept == ~0ull) return INTEGER_BIT;
  return carried ? (kept + 1) >> 1 : kept + 1;
}

constexpr bool mask_has(std::uint16_t control, std::uint16_t exception) {
  return (control & exception) != 0;
}

// m × 2^exponent (m never zero: a zero result is settled before rounding), rounded into the
// format under the control word.
constexpr Rounded round_into(const Format& f, bool negative, std::int32_t exponent, Wide m,
                             bool sticky, std::uint16_t control, std::uint16_t& flags) {
  const Rounding mode = rounding_of(control);
  const std::int32_t lead = exponent + bit_length(m) - 1;
  const std::int32_t denormal_lsb = f.min_exponent - (f.precision - 1);
  std::int32_t lsb = lead - (f.precision - 1);
  const bool tiny_before = lead < f.min_exponent;
  bool tiny = false;
  if (tiny_before) {
    // Tininess is judged after rounding, as if the exponent had no lower bound.
    bool inexact_unbounded = false, carried = false;
    round_bits(m, sticky, lsb - exponent, negative, mode, inexact_unbounded, carried, f.precision);
    tiny = !carried || lead + 1 < f.min_exponent;
  }
  const bool underflow_unmasked = !mask_has(control, UNDERFLOW);
  std::int32_t adjust = 0;
  if (tiny && underflow_unmasked && f.adjusts) {
    adjust = BIAS_ADJUST;
  } else if (lsb < denormal_lsb) {
    lsb = denormal_lsb;
  }
  bool inexact = false, carried = false;
  std::uint64_t kept =
      round_bits(m, sticky, lsb - exponent, negative, mode, inexact, carried, f.precision);
  if (carried) ++lsb;
  const bool overflows = kept != 0 && lsb + bit_length(kept) - 1 > f.max_exponent;
  // A store whose underflow or overflow is unmasked writes nothing: the exception is all.
  if (!f.adjusts && tiny && underflow_unmasked) {
    flags |= UNDERFLOW;
    return {negative, false, lsb, kept};
  }
  if (!f.adjusts && overflows && !mask_has(control, OVERFLOW)) {
    flags |= OVERFLOW;
    return {negative, false, lsb, kept};
  }
  if (inexact) flags |= PRECISION;
  if (tiny && (inexact || underflow_unmasked)) flags |= UNDERFLOW;
  if (overflows) {
    flags |= OVERFLOW;
    if (!mask_has(control, OVERFLOW) && f.adjusts)
      return {negative, false, lsb - BIAS_ADJUST, kept};
    flags |= PRECISION;
    const bool to_infinity =
        mode == TO_NEAREST || (mode == UP && !negative) || (mode == DOWN && negative);
    if (to_infinity) return {negative, true, 0, 0};
    const std::uint64_t largest = (f.precision == 64 ? 0 : 1ull << f.precision) - 1;
    return {negative, false, f.max_exponent - (f.precision - 1), largest};
  }
  return {negative, false, lsb + adjust, kept};
}

// Into the stored form of the extended format.
constexpr Value pack_extended(const Rounded& r) {
  if (r.infinite) return infinity(r.negative);
  if (r.kept == 0) return zero(r.negative);
  const std::int32_t lead = r.exponent + bit_length(r.kept) - 1;
  if (lead >= 1 - BIAS) {
    const std::uint64_t significand = r.kept << (SIGNIFICAND_BITS - bit_length(r.kept));
    return {significand, static_cast<std::uint16_t>(sign_of(r.negative) | (lead + BIAS))};
  }
  const int shift = r.exponent - (1 - BIAS - (SIGNIFICAND_BITS - 1));
  return {r.kept << shift, sign_of(r.negative)};
}

// The value of a finite non-zero operand, rounded to the control word's precision: an operand
// below that precision passes through arithmetic unchanged only when it fits.
constexpr Value round_extended(bool negative, std::int32_t exponent, Wide m, bool sticky,
                               std::uint16_t control, std::uint16_t& flags) {
  return pack_extended(
      round_into(extended_format(control), negative, exponent, m, sticky, control, flags));
}

}  // namespace float80::core
