// VAL_REAL: a number token as an 80-bit value, scaled by powers of ten built on the x87 unit.
#include <array>

#include "textio/control_bytes.h"
#include "textio/extended.h"
#include "textio/real_text.h"

using namespace extended;

namespace product {

namespace {

// Powers beyond this are applied in two steps, so that 10^4930 itself stays in range.
constexpr std::int32_t FIRST_STEP = 4930;
// 10^4933 overflows; multiplying an overflowed power further changes nothing, so no more
// multiplications than this are made, however large the exponent.
constexpr std::int32_t OVERFLOWING_POWER = 4933;

// 10^k as the unit makes it, from 1 by k multiplications by ten each rounded, for every eighth k
// below the overflowing power: the compiler rounds them as the unit does.
constexpr std::int32_t POWER_STRIDE = 8;
constexpr auto POWERS = [] {
  std::array<long double, (OVERFLOWING_POWER - 1) / POWER_STRIDE + 1> powers{};
  long double power = 1;
  for (std::size_t i = 0; i < powers.size(); ++i) {
    powers[i] = power;
    for (int k = 0; k < POWER_STRIDE && i + 1 < powers.size(); ++k) power = power * TEN;
  }
  return powers;
}();

long double power_of_ten(std::int32_t e) {
  if (e > OVERFLOWING_POWER) e = OVERFLOWING_POWER;
  long double factor = POWERS[static_cast<std::size_t>(e / POWER_STRIDE)];
  for (std::int32_t i = 0; i < e % POWER_STRIDE; ++i) factor = factor * TEN;
  return factor;
}

// A routine of its own, which waits for the x87 unit before it returns: a scaling beyond the
// extended range faults here, whatever the caller does with the value next.
[[gnu::noinline]] long double scale(long double v, std::int32_t e, bool negative_exponent) {
  const long double factor = power_of_ten(e);
  long double scaled = negative_exponent ? v / factor : v * factor;
  asm volatile("fwait" : "+t"(scaled));
  return scaled;
}

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The digits read so far, v := v × ten + digit each, with both steps rounded. While v stays below
// 2^64 neither step rounds, so it gathers in an integer; the unit takes over from the digit on
// that would leave it.
class Mantissa {
 public:
  void push(unsigned digit) {
    if (!rounding_) {
      constexpr std::uint64_t BASE = 10;
      if (exact_ <= (UINT64_MAX - digit) / BASE) {
        exact_ = exact_ * BASE + digit;
        return;
      }
      rounded_ = static_cast<long double>(exact_);
      rounding_ = true;
    }
    rounded_ = rounded_ * TEN;
    rounded_ = rounded_ + digit;
  }
  long double value() const { return rounding_ ? rounded_ : static_cast<long double>(exact_); }

 private:
  std::uint64_t exact_ = 0;
  long double rounded_ = 0;
  bool rounding_ = false;
};

}  // namespace

long double VAL_REAL(const std::uint8_t* text, std::int32_t& position) {
  const std::uint8_t* const start = text + 1;
  const std::uint8_t* const end = start + text[0];
  const std::uint8_t* p = start;
  auto error_at = [&](const std::uint8_t* at) {
    position = static_cast<std::int32_t>(at - start) + 1;
    return 0.0L;
  };
  Mantissa mantissa;
  std::int32_t e = 0, fraction_digits = 0;
  bool negative = false, negative_exponent = false, digits_seen = false;

  while (p < end && (*p == BLANK || *p == TAB)) ++p;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  for (; p < end && is_digit(*p); ++p, digits_seen = true) mantissa.push(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p, ++fraction_digits) mantissa.push(*p - '0');
    digits_seen = digits_seen || fraction_digits > 0;
  }
  if (!digits_seen) return error_at(p);
  long double v = mantissa.value();
  if (fraction_digits > 0) v = v / power_of_ten(fraction_digits);  // by 1 it would change nothing
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
    if (p == end || !is_digit(*p)) return error_at(p);
    // Past the 32-bit range the exponent stays at its largest value: it overflows all the same.
    for (; p < end && is_digit(*p); ++p) {
      const int digit = *p - '0';
      e = e > (INT32_MAX - digit) / 10 ? INT32_MAX : e * 10 + digit;
    }
  }
  if (negative) v = -v;
  if (e > FIRST_STEP) {
    v = scale(v, FIRST_STEP, negative_exponent);
    e -= FIRST_STEP;
  }
  if (e != 0) v = scale(v, e, negative_exponent);  // by 1 it would change nothing
  if (p < end) return error_at(p);
  position = 0;
  return v;
}

}  // namespace product
