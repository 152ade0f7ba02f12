// The number text as it was computed before the exact integer steps, kept verbatim as the slow
// reference of the differential test: every step on the x87 unit itself.
#include "platform/control_bytes.h"
#include "realtext/real_text.h"
#include "reference/x87_constants.h"
#include "reference/x87_real_text.h"

using namespace x87_constants;

namespace reference {

using namespace product;

namespace {

// Powers beyond this are applied in two steps, so that 10^4930 itself stays in range.
constexpr std::int32_t FIRST_STEP = 4930;
// 10^4933 overflows; multiplying an overflowed power further changes nothing, so no more
// multiplications than this are made, however large the exponent.
constexpr std::int32_t OVERFLOWING_POWER = 4933;

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

long double power_of_ten(std::int32_t e) {
  if (e > OVERFLOWING_POWER) e = OVERFLOWING_POWER;
  long double factor = 1;
  for (std::int32_t i = 0; i < e; ++i) factor = factor * TEN;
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

}  // namespace

long double VAL_REAL(const std::uint8_t* text, std::int32_t& position) {
  const int length = text[0];
  auto at = [&](int i) { return text[i]; };
  int pos = 1;
  long double v = 0;
  std::int32_t e = 0;
  bool negative = false, negative_exponent = false, digits_seen = false;

  while (pos <= length && (at(pos) == BLANK || at(pos) == TAB)) ++pos;
  if (pos <= length && (at(pos) == '+' || at(pos) == '-')) negative = at(pos++) == '-';
  for (; pos <= length && is_digit(at(pos)); ++pos) {
    v = v * TEN;
    v = v + (at(pos) - '0');
    digits_seen = true;
  }
  if (pos <= length && at(pos) == '.') {
    ++pos;
    long double factor = 1;
    for (; pos <= length && is_digit(at(pos)); ++pos) {
      v = v * TEN;
      v = v + (at(pos) - '0');
      factor = factor * TEN;
      digits_seen = true;
    }
    v = v / factor;
  }
  if (!digits_seen) {
    position = pos;
    return 0;
  }
  if (pos <= length && (at(pos) == 'E' || at(pos) == 'e')) {
    ++pos;
    if (pos <= length && (at(pos) == '+' || at(pos) == '-')) negative_exponent = at(pos++) == '-';
    if (pos > length || !is_digit(at(pos))) {
      position = pos;
      return 0;
    }
    // Past the 32-bit range the exponent stays at its largest value: it overflows all the same.
    for (; pos <= length && is_digit(at(pos)); ++pos) {
      const int digit = at(pos) - '0';
      e = e > (INT32_MAX - digit) / 10 ? INT32_MAX : e * 10 + digit;
    }
  }
  if (negative) v = -v;
  if (e > FIRST_STEP) {
    v = scale(v, FIRST_STEP, negative_exponent);
    e -= FIRST_STEP;
  }
  v = scale(v, e, negative_exponent);
  if (pos <= length) {
    position = pos;
    return 0;
  }
  position = 0;
  return v;
}

}  // namespace reference
