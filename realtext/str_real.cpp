// STR_REAL: an 80-bit value as fixed or exponent text, digit by digit. Every step is one the
// unit rounds (quotients by ten, products by ten, sums with the correction), computed exactly in
// integers (exact.h), so that the text is the unit's to the last noise digit.
#include <array>
#include <bit>
#include <cstring>

#include "platform/control_bytes.h"
#include "realtext/exact.h"
#include "realtext/extended.h"
#include "realtext/far_digits.h"
#include "realtext/real_text.h"
#include "realtext/wide.h"

namespace product {

namespace {

using exact::Real;

struct RealType {
  int maxlength, minlength, explength;
  Real correction;
  Real below_one;    // 1 − correction, as the unit computes it
  Real below_tenth;  // tenth − correction
};

constexpr RealType real_type(int maxlength, int minlength, int explength,
                             float80::Extended correction) {
  return {maxlength,
          minlength,
          explength,
          exact::of(correction),
          exact::of(float80::Extended(1) - correction),
          exact::of(extended::TENTH - correction)};
}

constexpr float80::Extended CORRECTION_SINGLE =
    extended::from_bytes({0x5A, 0x53, 0xCB, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0x3F});
constexpr float80::Extended CORRECTION_DOUBLE =
    extended::from_bytes({0x5B, 0x48, 0x4D, 0x0C, 0x00, 0x00, 0x00, 0x80, 0xCB, 0x3F});
constexpr float80::Extended CORRECTION_EXTENDED =
    extended::from_bytes({0xCE, 0xA1, 0x59, 0x07, 0x00, 0x00, 0x00, 0x80, 0xC0, 0x3F});

constexpr RealType REALTYPES[REALTYPE_COUNT] = {
    real_type(16, 8, 4, CORRECTION_SINGLE),    real_type(22, 9, 5, CORRECTION_DOUBLE),
    real_type(25, 10, 6, CORRECTION_EXTENDED), real_type(23, 10, 6, CORRECTION_DOUBLE),
    real_type(25, 10, 0, CORRECTION_EXTENDED), real_type(25, 10, 6, CORRECTION_EXTENDED),
};

// A type's digits fill its maximum length less the exponent, the sign slot and the point; the
// exponent's own length holds "E" and its sign before its digits.
constexpr int SIGN_AND_POINT = 2;
constexpr int EXPONENT_MARKS = 2;

// The most digits a type can ask for, and the half units that round at each last digit:
// half / 10^budget, the power exact.
constexpr int MOST_BUDGET = 23;
static_assert([] {
  for (const RealType& t : REALTYPES)
    if (t.maxlength - t.explength - SIGN_AND_POINT > MOST_BUDGET) return false;
  return true;
}());
constexpr std::array<Real, MOST_BUDGET + 1> ADDENDS = [] {
  std::array<Real, MOST_BUDGET + 1> addends{};
  float80::Extended factor = 1;
  for (Real& a : addends) {
    a = exact::of(extended::HALF / factor);
    factor = factor * extended::TEN;
  }
  return addends;
}();

constexpr Real ONE = exact::of(1);
constexpr Real FIVE = exact::of(extended::FIVE);

// Text limits: the working text holds 255 bytes; no run of zeros longer than ZERO_RUN is put in at
// once; the fixed form serves exponents up to FIXED_MOST (values below 10^36).
constexpr int TEXT_CAPACITY = 255;
constexpr int ZERO_RUN = 40;
constexpr std::int32_t FIXED_MOST = 35;

// The digit buffer of one call, 1-based: the sign slot, the carry slot ("0" until a rounding
// carries past the first digit), then the digits. No type produces more than MOST_BUDGET digits
// and the one zero the exponent form may add.
constexpr int SIGN_SLOT = 1, CARRY_SLOT = 2;
constexpr int DIGITS_CAPACITY = CARRY_SLOT + MOST_BUDGET + 1;

struct Digits {
  std::uint8_t slot[DIGITS_CAPACITY + 1] = {0, BLANK, '0'};
  int last = CARRY_SLOT;
  std::int32_t budget = 0;
  std::int32_t exponent = 0;

  void put(std::uint64_t digit);
};

// Adds one at position and carries leftwards; a carry past the first digit ends in the carry slot.
void ROUNDSTR(Digits& s, int position) {
  std::uint8_t carry = 1;
  do {
    s.slot[position] = static_cast<std::uint8_t>(s.slot[position] + carry);
    carry = 0;
    if (s.slot[position] > '9') {
      s.slot[position] = '0';
      carry = 1;
    }
    --position;
  } while (carry != 0);
}

constexpr std::uint64_t DIGIT_BASE = 10;

// The `count` decimal digits of n, most significant first, none of them above 9.
void put_digits(Digits& s, std::uint64_t n, int count) {
  for (int i = count; i > 0; --i) {
    s.slot[s.last + i] = static_cast<std::uint8_t>('0' + n % DIGIT_BASE);
    n /= DIGIT_BASE;
  }
  s.last += count;
}

// A digit of ten arises next to a rounding boundary: it is a zero and a carry. (The character
// is that of the digit modulo 256, as the unit's integer store would give it.)
void Digits::put(std::uint64_t digit) {
  slot[++last] = static_cast<std::uint8_t>('0' + digit);
  if (slot[last] > '9') {
    slot[last] = static_cast<std::uint8_t>(slot[last] - DIGIT_BASE);
    ROUNDSTR(*this, last - 1);
  }
}

// The integer digits: each quotient less ten times the whole part of the next (more significant)
// one, from the most significant down, as far as the budget goes; the first digit not produced
// rounds, with the correction added.
// From 2^80 on the ring of quotients wraps, and the digits may be certain without the chain.
constexpr std::int32_t FAR_ABOVE = 80 - (exact::SIGNIFICAND_BITS - 1);

void GETINTPART(Digits& s, Real value, const RealType& type) {
  if (value.exponent >= FAR_ABOVE) {
    const int wanted = s.budget < exact::FAR_DIGITS_MOST ? s.budget : exact::FAR_DIGITS_MOST;
    exact::FarInteger far;
    if (exact::far_integer_digits(value, wanted, type.below_one, type.correction, far)) {
      s.exponent = far.count - 1;
      put_digits(s, far.digits, wanted);
      s.budget = -1;
      if (far.round_up) ROUNDSTR(s, s.last);
      return;
    }
  }
  Real ring[exact::QUOTIENT_RING];
  const int n = exact::quotients_above(value, type.below_one, ring);
  if (n == 0) return;

  s.exponent = n - 1;
  const bool wrapped = n > exact::QUOTIENT_RING;
  const int digit_entries = wrapped ? exact::QUOTIENT_RING - 1 : n;  // the oldest only rounds
  auto entry = [&](int t) { return ring[(n - 1 - t) % exact::QUOTIENT_RING]; };
  std::uint64_t prev = 0;  // ten times the whole part of the entry before
  int t = 0;
  do {
    --s.budget;
    s.put(exact::whole(exact::minus(entry(t), prev)));
    prev = exact::whole(entry(t)) * DIGIT_BASE;
  } while (++t < digit_entries && s.budget != 0);
  if (!wrapped && t == n) return;

  s.budget = -1;
  const Real rest = exact::sum(exact::minus(entry(t), prev), type.correction);
  if (!exact::less(rest, FIVE)) ROUNDSTR(s, s.last);
}

// Far below the tenth (2^-15 of it: four products by ten or more) the digits of the exponent
// form may be certain without the chain.
constexpr std::int32_t FAR_BELOW = 15;

void cap_budget(Digits& s, std::int32_t decimals) {
  if (decimals >= 0 && s.budget > decimals) s.budget = decimals;
}

// Below 0.99 × 10^-n the next n products by ten stay below 1, whatever their roundings
// ((1 + 2^-64)^n differs from 1 by far less): n zeros.
constexpr std::array<Real, MOST_BUDGET + 1> ZEROS_BELOW = [] {
  std::array<Real, MOST_BUDGET + 1> below{};
  float80::Extended power = 1;
  for (Real& b : below) {
    b = exact::of(float80::Extended(0.99) / power);
    power = power * extended::TEN;
  }
  return below;
}();

void put_zeros(Digits& s, std::int32_t count) {
  std::memset(s.slot + s.last + 1, '0', static_cast<std::size_t>(count));
  s.last += count;
}

// A fraction below 1 that is a multiple of 2^-61, in units of 2^-64. From there on every product
// by ten is exact (below 16, and a multiple of 2^-60), so the digits are the fraction's own.
bool eighths(Real x, std::uint64_t& units) {
  constexpr int EIGHTH_BITS = 3;
  if (exact::is_zero(x)) {
    units = 0;
    return true;
  }
  const int dropped = -(x.exponent + exact::SIGNIFICAND_BITS);  // x < 1: 0 or more
  if (dropped >= exact::SIGNIFICAND_BITS || std::countr_zero(x.significand) < dropped + EIGHTH_BITS)
    return false;
  units = x.significand >> dropped;
  return true;
}

void put_fraction_digits(Digits& s, std::uint64_t units, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const exact::Wide tenfold = exact::product(units, DIGIT_BASE);
    s.slot[++s.last] = static_cast<std::uint8_t>('0' + tenfold.high);
    units = tenfold.low;
  }
}

// The digits after the integer part, rounded half-up once at the last digit the budget allows.
void fraction_digits(Digits& s, Real value, std::int32_t decimals, const RealType& type) {
  if (exact::less(type.below_one, value)) value = exact::fraction(value);
  cap_budget(s, decimals);
  if (s.last == CARRY_SLOT && !exact::is_zero(value) && decimals < 0 &&
      s.budget <= exact::FAR_DIGITS_MOST &&
      value.exponent <= type.below_tenth.exponent - FAR_BELOW) {
    exact::FarFraction far;
    if (exact::far_fraction_digits(value, s.budget, type.below_tenth, type.correction,
                                   ADDENDS[s.budget], far)) {
      s.exponent -= far.steps + 1;
      put_digits(s, far.digits, s.budget);
      return;
    }
  }
  if (s.last == CARRY_SLOT && !exact::is_zero(value)) {
    // With decimals given, each leading zero uses up a digit; once none is left, the text is
    // zeros whatever follows, so the scaling stops there.
    std::int32_t steps;
    const std::int32_t most = decimals >= 0 ? s.budget + 1 : INT32_MAX;
    value = exact::tenfold_below(value, type.below_tenth, most, steps);
    s.exponent -= steps + 1;
    if (decimals >= 0) s.budget -= steps;
  }
  if (s.budget < 0) return;

  const Real addend = ADDENDS[s.budget];
  value = exact::sum(value, type.correction);
  if (!exact::less(value, addend)) value = exact::sum(value, addend);
  if (!exact::less(value, ONE)) {  // below 2: the whole part is 1
    ROUNDSTR(s, s.last);
    value = exact::fraction(value);
    if (decimals < 0 && --s.budget == 0) s.slot[++s.last] = '0';
  }
  for (std::int32_t i = 0; i < s.budget; ++i) {
    if (!exact::less(value, ONE)) value = exact::fraction(value);
    const std::int32_t left = s.budget - i;
    if (exact::less(value, ZEROS_BELOW[left])) return put_zeros(s, left);
    std::uint64_t units;
    if (eighths(value, units)) return put_fraction_digits(s, units, left);
    value = exact::tenfold(value);
    s.put(exact::whole(value));
  }
}

// The number text, built left to right.
struct Text {
  std::uint8_t bytes[TEXT_CAPACITY];
  int length = 0;

  void push(std::uint8_t c) { bytes[length++] = c; }
  // count bytes from digits at `from`, zeros past their end.
  void copy(const std::uint8_t* digits, int count_of_digits, int from, int count) {
    for (int i = from; i < from + count; ++i) push(i < count_of_digits ? digits[i] : '0');
  }
};

void fixed_form(Text& text, const std::uint8_t* digits, int count, bool sign, std::int32_t exponent,
                std::int32_t decimals) {
  if (sign) text.push('-');
  if (exponent >= 0) {
    text.copy(digits, count, 0, exponent + 1);
    if (decimals == 0) return;
    text.push('.');
    text.copy(digits, count, exponent + 1, decimals);
    return;
  }
  text.push('0');
  if (decimals == 0) return;
  text.push('.');
  // The zeros before the first digit; a cut run leaves the digits nearer the point.
  const int zeros = (-exponent < ZERO_RUN ? -exponent : ZERO_RUN) - 1;
  const int shown = decimals < zeros ? decimals : zeros;
  text.copy(digits, 0, 0, shown);
  text.copy(digits, count, 0, decimals - shown);
}

void exponent_form(Text& text, std::uint8_t sign_slot, const std::uint8_t* digits, int count,
                   std::int32_t exponent, int explength) {
  text.push(sign_slot);
  if (count > 0) text.push(digits[0]);
  text.push('.');
  text.copy(digits, count, 1, count - 1);
  text.push('E');
  text.push(exponent < 0 ? '-' : '+');
  std::uint32_t magnitude = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                         : static_cast<std::uint32_t>(exponent);
  constexpr int MOST_DIGITS = 10;  // of a 32-bit number
  std::uint8_t reversed[MOST_DIGITS];
  int n = 0;
  do {
    reversed[n++] = static_cast<std::uint8_t>('0' + magnitude % DIGIT_BASE);
    magnitude /= DIGIT_BASE;
  } while (magnitude != 0);
  for (int zeros = explength - EXPONENT_MARKS - n; zeros > 0; --zeros) text.push('0');
  while (n > 0) text.push(reversed[--n]);
}

// Infinities and NaNs have an exponent field of all ones; their text has no digits.
bool special_text(Text& text, std::uint64_t significand, std::uint16_t sign_exponent) {
  if ((sign_exponent & exact::EXPONENT_MASK) != exact::EXPONENT_MASK) return false;
  const char* special = (significand << 1) != 0                  ? "Nan"
                        : (sign_exponent & exact::SIGN_BIT) != 0 ? "-Inf"
                                                                 : "+Inf";
  for (; *special != 0; ++special) text.push(static_cast<std::uint8_t>(*special));
  return true;
}

// An unnormal (an exponent field neither 0 nor all ones, the integer bit clear) is no operand for
// the unit: comparing it is an invalid operation, which traps here under the system's control
// word (run-time error 207).
bool unnormal(std::uint64_t significand, std::uint16_t sign_exponent) {
  const int field = sign_exponent & exact::EXPONENT_MASK;
  return (significand & exact::INTEGER_BIT) == 0 && field != 0 && field != exact::EXPONENT_MASK;
}

// With the invalid operation masked, every step after the comparison gives the indefinite NaN,
// whose digits (those of the integer indefinite) are zeros, after the scaling loop that did not
// run has set the exponent to -1.
void indefinite_digits(Digits& s, std::int32_t decimals) {
  cap_budget(s, decimals);
  s.exponent = -1;
  for (std::int32_t i = 0; i < s.budget; ++i) s.slot[++s.last] = '0';
}

void number_text(Text& text, std::int32_t& width, std::int32_t decimals, float80::Extended value,
                 const RealType& type) {
  const float80::Stored image = float80::stored(value);
  const std::uint64_t significand = exact::significand_of(image);
  const std::uint16_t sign_exponent = exact::sign_exponent_of(image);
  if (special_text(text, significand, sign_exponent)) return;

  const bool sign = (sign_exponent & exact::SIGN_BIT) != 0;
  Digits s;
  s.budget = type.maxlength - type.explength - SIGN_AND_POINT;
  if (decimals > s.budget) decimals = s.budget;
  if (decimals < 0) {
    if (0 <= width && width < type.minlength) width = type.minlength;
    if (0 < width && width < type.maxlength) s.budget = width - type.explength - SIGN_AND_POINT;
  }
  if (unnormal(significand, sign_exponent)) {
    float80::compare_with_zero(value);
    float80::wait();
    indefinite_digits(s, decimals);
  } else {
    const Real magnitude = exact::from_fields(significand, sign_exponent & exact::EXPONENT_MASK);
    GETINTPART(s, magnitude, type);
    fraction_digits(s, magnitude, decimals, type);
  }

  int first = CARRY_SLOT + 1;
  if (s.slot[CARRY_SLOT] != '0') {
    first = CARRY_SLOT;
    ++s.exponent;
  }
  if (sign) s.slot[SIGN_SLOT] = '-';
  const std::uint8_t* digits = s.slot + first;
  const int count = s.last - first + 1;
  if (decimals >= 0 && s.exponent <= FIXED_MOST)
    fixed_form(text, digits, count, sign, s.exponent, decimals);
  else
    exponent_form(text, s.slot[SIGN_SLOT], digits, count, s.exponent, type.explength);
}

}  // namespace

void STR_REAL(std::int32_t width, std::int32_t decimals, float80::Extended value, int realtype,
              std::uint8_t* result, int capacity) {
  const RealType& type = REALTYPES[realtype];
  if (width == WIDTH_MAXLENGTH) width = type.maxlength;
  Text text;
  number_text(text, width, decimals, value, type);

  // The blanks give way to the number: a field wider than the result is filled only as far as
  // the result holds, and the stream writes the rest of the blanks.
  const std::int32_t field = width < capacity ? width : capacity;
  int blanks = text.length < field ? field - text.length : 0;
  if (blanks > TEXT_CAPACITY) blanks = TEXT_CAPACITY;
  const int total = blanks + text.length < TEXT_CAPACITY ? blanks + text.length : TEXT_CAPACITY;
  const int n = total < capacity ? total : capacity;
  const int shown_blanks = blanks < n ? blanks : n;
  std::memset(result + 1, BLANK, static_cast<std::size_t>(shown_blanks));
  std::memcpy(result + 1 + shown_blanks, text.bytes, static_cast<std::size_t>(n - shown_blanks));
  result[0] = static_cast<std::uint8_t>(n);
}

}  // namespace product
