// The software unit's operations, each as the x87 instruction the system would have run: the
// arithmetic of two registers (the first the destination), comparisons, and the loads and
// stores of the real types. Each takes the control word and adds the flags it raises.
#pragma once

#include "float80/core.h"

namespace float80::core {

// The NaN a NaN operand gives: quieted; of two, a quiet one before a signaling one, else the one
// with the larger significand (the positive one when they tie).
constexpr Value quieted(Value v) { return {v.significand | QUIET_BIT, v.sign_exponent}; }

constexpr Value nan_result(Value a, Class ca, Value b, Class cb) {
  if (!is_nan(cb)) return quieted(a);
  if (!is_nan(ca)) return quieted(b);
  if (ca != cb) return ca == Class::quiet_nan ? a : b;
  if (a.significand != b.significand) return quieted(b.significand > a.significand ? b : a);
  return quieted(is_negative(a) ? b : a);
}

// What the unit does before the arithmetic: an unsupported operand or a signaling NaN is an
// invalid operation, any NaN is the result, and a denormal operand is flagged (and, unmasked,
// ends the operation there). True when the result is settled.
constexpr bool special_operands(Value a, Class ca, Value b, Class cb, std::uint16_t control,
                                std::uint16_t& flags, Value& result) {
  if (ca == Class::unsupported || cb == Class::unsupported) {
    flags |= INVALID;
    result = INDEFINITE;
    return true;
  }
  if (is_nan(ca) || is_nan(cb)) {
    if (ca == Class::signaling_nan || cb == Class::signaling_nan) flags |= INVALID;
    result = nan_result(a, ca, b, cb);
    return true;
  }
  if (ca == Class::denormal || cb == Class::denormal) {
    flags |= DENORMAL;
    if (!mask_has(control, DENORMAL)) {
      result = a;
      return true;
    }
  }
  return false;
}

// An unmasked invalid operation or division by zero leaves the destination as it was.
constexpr Value settled(Value a, Value result, std::uint16_t control, std::uint16_t flags) {
  return (flags & ~control & (INVALID | ZERO_DIVIDE)) != 0 ? a : result;
}

constexpr Value invalid(std::uint16_t& flags) {
  flags |= INVALID;
  return INDEFINITE;
}

constexpr Value multiply_unsettled(Value a, Value b, std::uint16_t control, std::uint16_t& flags) {
  const Class ca = classify(a), cb = classify(b);
  Value result{};
  if (special_operands(a, ca, b, cb, control, flags, result)) return result;
  const bool negative = is_negative(a) != is_negative(b);
  if (ca == Class::infinity || cb == Class::infinity) {
    if (ca == Class::zero || cb == Class::zero) return invalid(flags);
    return infinity(negative);
  }
  if (ca == Class::zero || cb == Class::zero) return zero(negative);
  const Unpacked x = unpack(a), y = unpack(b);
  return round_extended(negative, x.exponent + y.exponent, product(x.significand, y.significand),
                        false, control, flags);
}

constexpr Value multiply(Value a, Value b, std::uint16_t control, std::uint16_t& flags) {
  const Value result = multiply_unsettled(a, b, control, flags);
  return settled(a, result, control, flags);
}

constexpr Value divide_unsettled(Value a, Value b, std::uint16_t control, std::uint16_t& flags) {
  const Class ca = classify(a), cb = classify(b);
  Value result{};
  // A zero divisor of a finite dividend is found before a denormal dividend.
  if (cb == Class::zero && (ca == Class::normal || ca == Class::denormal)) {
    flags |= ZERO_DIVIDE;
    return infinity(is_negative(a) != is_negative(b));
  }
  if (special_operands(a, ca, b, cb, control, flags, result)) return result;
  const bool negative = is_negative(a) != is_negative(b);
  if (ca == Class::infinity) return cb == Class::infinity ? invalid(flags) : infinity(negative);
  if (cb == Class::infinity) return zero(negative);
  if (cb == Class::zero) return invalid(flags);  // 0 / 0
  if (ca == Class::zero) return zero(negative);
  // The quotient of the significands to 128 bits (129 when the dividend's is the larger), the
  // remainder as the sticky bit.
  const Unpacked x = unpack(a), y = unpack(b);
  const bool top = x.significand >= y.significand;
  std::uint64_t rest = 0;
  const std::uint64_t q1 = quotient(x.significand - (top ? y.significand : 0), y.significand, rest);
  const std::uint64_t q2 = quotient(rest, y.significand, rest);
  std::int32_t exponent = x.exponent - y.exponent - 128;
  Wide q = {q1, q2};
  bool sticky = rest != 0;
  if (top) {
    sticky = sticky || (q2 & 1) != 0;
    q = {INTEGER_BIT | q1 >> 1, q1 << 63 | q2 >> 1};
    ++exponent;
  }
  return round_extended(negative, exponent, q, sticky, control, flags);
}

constexpr Value divide(Value a, Value b, std::uint16_t control, std::uint16_t& flags) {
  const Value result = divide_unsettled(a, b, control, flags);
  return settled(a, result, control, flags);
}

// a + b, or a − b with subtract: the exact sum of the aligned significands, rounded once.
constexpr Value add_unsettled(Value a, Value b, bool subtract, std::uint16_t control,
                              std::uint16_t& flags) {
  const Class ca = classify(a), cb = classify(b);
  Value result{};
  if (special_operands(a, ca, b, cb, control, flags, result)) return result;
  if (subtract) b.sign_exponent ^= SIGN;
  const bool na = is_negative(a), nb = is_negative(b);
  if (ca == Class::infinity || cb == Class::infinity) {
    if (ca == Class::infinity && cb == Class::infinity && na != nb) return invalid(flags);
    return ca == Class::infinity ? a : b;
  }
  const bool down = rounding_of(control) == DOWN;
  if (ca == Class::zero && cb == Class::zero) return zero(na == nb ? na : down);
  if (ca == Class::zero || cb == Class::zero) {  // the value, rounded to the precision
    const Unpacked y = unpack(ca == Class::zero ? b : a);
    return round_extended(y.negative, y.exponent, {0, y.significand}, false, control, flags);
  }
  Unpacked x = unpack(a), y = unpack(b);
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    const Unpacked larger = y;
    y = x;
    x = larger;
  }
  // The larger in the top word; the smaller below it, shifted by how far apart they are.
  const int apart = x.exponent - y.exponent;
  const Wide large = {x.significand, 0};
  const Wide small = shifted_right({y.significand, 0}, apart);
  bool sticky = below({y.significand, 0}, apart);
  std::int32_t exponent = x.exponent - 64;
  Wide m{};
  if (x.negative == y.negative) {
    m = plus(large, small);
    if (less(m, large)) {  // carried out of the top: one bit lower, into the sticky bit
      sticky = sticky || (m.low & 1) != 0;
      m = shifted_right(m, 1);
      m.high |= INTEGER_BIT;
      ++exponent;
    }
  } else {
    m = minus(large, small);
    if (sticky) m = minus(m, {0, 1});  // the smaller was a little more: the rest is a fraction
    if (is_zero(m) && !sticky) return zero(down);
  }
  return round_extended(x.negative, exponent, m, sticky, control, flags);
}

constexpr Value add(Value a, Value b, bool subtract, std::uint16_t control, std::uint16_t& flags) {
  const Value result = add_unsettled(a, b, subtract, control, flags);
  return settled(a, result, control, flags);
}

// Comparisons: the order of two values, unordered when a NaN or an unsupported operand takes
// part. The ordered comparison finds any NaN invalid; the unordered one only a signaling NaN.
enum class Order { less, equal, greater, unordered };

constexpr Order compare(Value a, Value b, bool ordered, std::uint16_t& flags) {
  const Class ca = classify(a), cb = classify(b);
  if (ca == Class::unsupported || cb == Class::unsupported) {
    flags |= INVALID;
    return Order::unordered;
  }
  if (is_nan(ca) || is_nan(cb)) {
    if (ordered || ca == Class::signaling_nan || cb == Class::signaling_nan) flags |= INVALID;
    return Order::unordered;
  }
  if (ca == Class::denormal || cb == Class::denormal) flags |= DENORMAL;
  if (ca == Class::zero && cb == Class::zero) return Order::equal;
  const bool na = ca != Class::zero && is_negative(a), nb = cb != Class::zero && is_negative(b);
  if (na != nb) return na ? Order::less : Order::greater;
  // Same sign: compare magnitudes, an infinity above everything, a zero below.
  auto magnitude_less = [](Value x, Class cx, Value y, Class cy) {
    if (cx == Class::zero) return cy != Class::zero;
    if (cy == Class::zero || cx == Class::infinity) return false;
    if (cy == Class::infinity) return true;
    const Unpacked ux = unpack(x), uy = unpack(y);
    if (ux.exponent != uy.exponent) return ux.exponent < uy.exponent;
    return ux.significand < uy.significand;
  };
  const bool a_smaller = magnitude_less(a, ca, b, cb), b_smaller = magnitude_less(b, cb, a, ca);
  if (!a_smaller && !b_smaller) return Order::equal;
  return a_smaller != na ? Order::less : Order::greater;
}

// The stored layouts of double and single: a sign, an exponent of `exponent_bits`, a fraction
// of `fraction_bits` with the integer bit implied.
struct Layout {
  int exponent_bits, fraction_bits;
  const Format* format;
};
inline constexpr Layout DOUBLE_LAYOUT = {11, 52, &DOUBLE_FORMAT};
inline constexpr Layout SINGLE_LAYOUT = {8, 23, &SINGLE_FORMAT};

// A load: exact; a signaling NaN is an invalid operation (quieted), a denormal flagged.
constexpr Value load(std::uint64_t bits, const Layout& l, std::uint16_t& flags) {
  const int field_max = (1 << l.exponent_bits) - 1, bias = field_max >> 1;
  const bool negative = (bits >> (l.exponent_bits + l.fraction_bits)) & 1;
  const int field = static_cast<int>((bits >> l.fraction_bits) & static_cast<unsigned>(field_max));
  const std::uint64_t fraction = bits & ((1ull << l.fraction_bits) - 1);
  const int to_top = SIGNIFICAND_BITS - 1 - l.fraction_bits;
  if (field == field_max) {
    if (fraction == 0) return infinity(negative);
    Value nan = {INTEGER_BIT | fraction << to_top,
                 static_cast<std::uint16_t>(sign_of(negative) | ALL_ONES)};
    if ((nan.significand & QUIET_BIT) == 0) flags |= INVALID;
    return quieted(nan);
  }
  if (field == 0) {
    if (fraction == 0) return zero(negative);
    flags |= DENORMAL;
    const int shift = std::countl_zero(fraction);
    const std::int32_t lead = 1 - bias - l.fraction_bits + (63 - shift);
    return {fraction << shift, static_cast<std::uint16_t>(sign_of(negative) | (lead + BIAS))};
  }
  return {INTEGER_BIT | fraction << to_top,
          static_cast<std::uint16_t>(sign_of(negative) | (field - bias + BIAS))};
}

// A store: rounded by the control word's rounding field (its precision field has no say). An
// unsupported value stores the indefinite, a NaN its top fraction bits, quieted.
constexpr std::uint64_t store(Value v, const Layout& l, std::uint16_t control,
                              std::uint16_t& flags) {
  const int field_max = (1 << l.exponent_bits) - 1, bias = field_max >> 1;
  const int sign_shift = l.exponent_bits + l.fraction_bits;
  const std::uint64_t quiet = 1ull << (l.fraction_bits - 1);
  const std::uint64_t all_ones = static_cast<std::uint64_t>(field_max) << l.fraction_bits;
  auto sign = [&](bool negative) { return static_cast<std::uint64_t>(negative) << sign_shift; };
  const Class c = classify(v);
  switch (c) {
    case Class::unsupported: flags |= INVALID; return sign(true) | all_ones | quiet;
    case Class::signaling_nan: flags |= INVALID; [[fallthrough]];
    case Class::quiet_nan:
      return sign(is_negative(v)) | all_ones | quiet |
             ((v.significand & ~INTEGER_BIT) >> (SIGNIFICAND_BITS - 1 - l.fraction_bits));
    case Class::infinity: return sign(is_negative(v)) | all_ones;
    case Class::zero: return sign(is_negative(v));
    default: break;
  }
  const Unpacked u = unpack(v);
  const Rounded r =
      round_into(*l.format, u.negative, u.exponent, {0, u.significand}, false, control, flags);
  if (r.infinite) return sign(r.negative) | all_ones;
  if (r.kept == 0) return sign(r.negative);
  const std::int32_t lead = r.exponent + bit_length(r.kept) - 1;
  if (lead < l.format->min_exponent)  // a denormal: the fraction at its fixed place
    return sign(r.negative) | r.kept << (r.exponent - (l.format->min_exponent - l.fraction_bits));
  const std::uint64_t fraction =
      (r.kept << (l.fraction_bits + 1 - bit_length(r.kept))) & (quiet * 2 - 1);
  return sign(r.negative) | static_cast<std::uint64_t>(lead + bias) << l.fraction_bits | fraction;
}

// A whole number, exact.
constexpr Value from_integer(std::uint64_t n, bool negative) {
  if (n == 0) return zero(negative);
  const int shift = std::countl_zero(n);
  return {n << shift, static_cast<std::uint16_t>(sign_of(negative) | (BIAS + 63 - shift))};
}

}  // namespace float80::core
