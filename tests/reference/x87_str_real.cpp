// The number text as it was computed before the exact integer steps, kept verbatim as the slow
// reference of the differential test: every step on the x87 unit itself.
#include <cstring>

#include "platform/control_bytes.h"
#include "realtext/real_text.h"
#include "reference/x87_constants.h"
#include "reference/x87_real_text.h"
#include "textio/decimal.h"

using namespace x87_constants;

namespace reference {

using namespace product;

namespace {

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

struct RealType {
  int maxlength, minlength, explength;
  long double correction;
};

constexpr long double CORRECTION_SINGLE =
    from_bytes({0x5A, 0x53, 0xCB, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE7, 0x3F});
constexpr long double CORRECTION_DOUBLE =
    from_bytes({0x5B, 0x48, 0x4D, 0x0C, 0x00, 0x00, 0x00, 0x80, 0xCB, 0x3F});
constexpr long double CORRECTION_EXTENDED =
    from_bytes({0xCE, 0xA1, 0x59, 0x07, 0x00, 0x00, 0x00, 0x80, 0xC0, 0x3F});

constexpr RealType REALTYPES[REALTYPE_COUNT] = {
    {16, 8, 4, CORRECTION_SINGLE},    {22, 9, 5, CORRECTION_DOUBLE},
    {25, 10, 6, CORRECTION_EXTENDED}, {23, 10, 6, CORRECTION_DOUBLE},
    {25, 10, 0, CORRECTION_EXTENDED}, {25, 10, 6, CORRECTION_EXTENDED},
};

// No run of zeros longer than this is inserted or appended at once.
constexpr int ZERO_RUN = 40;

// The working state of one call: the digit buffer (sign slot, carry slot, digits), the
// position of the last digit, the digits still to produce and the decimal exponent.
struct Digits {
  ShortString<255> buffer;
  int last = 2;
  std::int32_t budget = 0;
  std::int32_t exponent = 0;

  void put(std::int64_t digit);
};

// The byte 48 + digit, modulo 256 (digits outside 0..9 arise next to rounding boundaries).
std::uint8_t digit_char(std::int64_t digit) {
  return static_cast<std::uint8_t>(48u + static_cast<std::uint64_t>(digit));
}

// Adds one at position and carries leftwards; a carry past the first digit ends in the carry
// slot, which is "0" until then.
void ROUNDSTR(Digits& s, int position) {
  std::uint8_t carry = 1;
  do {
    s.buffer[position] = static_cast<std::uint8_t>(s.buffer[position] + carry);
    carry = 0;
    if (s.buffer[position] > '9') {
      s.buffer[position] = '0';
      carry = 1;
    }
    --position;
  } while (carry != 0);
}

void Digits::put(std::int64_t digit) {
  buffer[++last] = digit_char(digit);
  if (buffer[last] > '9') {
    buffer[last] = static_cast<std::uint8_t>(buffer[last] - 10);
    ROUNDSTR(*this, last - 1);
  }
}

// The integer digits, from the quotients of value by ten kept in a ring of 18 entries.
void GETINTPART(Digits& s, long double value, long double correction) {
  long double ring[19];
  const long double threshold = 1.0L - correction;
  int n = 0, index = 0;
  bool wrapped = false;
  for (long double q = value; q > threshold; q = q / TEN) {
    ++n;
    if (++index > 18) {
      index = 1;
      wrapped = true;
    }
    ring[index] = q;
  }
  if (n == 0) return;

  s.exponent = n - 1;
  const int stop = index == 18 ? 1 : index + 1;
  long double prev = 0;
  for (;;) {
    if (s.budget > 0) {
      --s.budget;
      s.put(trunc(ring[index] - prev));
    }
    prev = int_part(ring[index]) * TEN;
    if (--index == 0) index = 18;
    if (wrapped ? index == stop : index == 18) break;
    if (s.budget == 0) break;
  }
  if (!wrapped && index == 18) return;

  s.budget = -1;
  if (int_part((ring[index] - prev) + correction) >= FIVE) ROUNDSTR(s, s.last);
}

// The digits after the integer part, rounded half-up once at the last digit the budget allows.
void fraction_digits(Digits& s, long double value, std::int32_t decimals, long double correction) {
  if (value > 1.0L - correction) value = frac(value);
  if (decimals >= 0 && s.budget > decimals) s.budget = decimals;
  if (s.last == 2 && value != 0) {
    const long double threshold = TENTH - correction;
    while (value < threshold) {
      value = value * TEN;
      --s.exponent;
      if (decimals >= 0) --s.budget;
    }
    --s.exponent;
  }
  if (s.budget < 0) return;

  long double factor = 1;
  for (std::int32_t i = 0; i < s.budget; ++i) factor = factor * TEN;
  const long double addend = HALF / factor;
  value = value + correction;
  if (!(value < addend)) value = value + addend;
  if (int_part(value) == 1) {
    ROUNDSTR(s, s.last);
    value = frac(value);
    if (decimals < 0 && --s.budget == 0) s.buffer[++s.last] = '0';
  }
  for (std::int32_t i = 0; i < s.budget; ++i) {
    // A value of exactly 1 here has had its whole part carried already; keep only the fraction.
    if (value >= 1) value = frac(value);
    value = value * TEN;
    s.put(trunc(value));
  }
}

void fixed_form(ShortString<255>& text, bool sign, std::int32_t exponent, std::int32_t decimals) {
  int p = 3;
  if (!sign) {
    text.erase(1, 1);
    p = 2;
  }
  if (exponent >= 0) {
    std::int32_t wanted = p + exponent + decimals;
    if (text.length() < wanted - 1) {
      std::int32_t zeros = wanted - text.length();
      text.insert('0', zeros < ZERO_RUN ? zeros : ZERO_RUN, text.length() + 1);
    }
    text.insert('.', 1, p + exponent);
  } else {
    std::int32_t zeros = -exponent < ZERO_RUN ? -exponent : ZERO_RUN;
    text.insert('0', zeros, p - 1);
    text.insert('.', 1, p);
  }
  const int point = text.find('.');
  const int wanted = decimals > 0 ? point + decimals : point - 1;
  if (wanted > text.length()) text.insert('0', wanted - text.length(), text.length() + 1);
  text.set_length(wanted);  // longer only past a run of zeros that was cut
}

void exponent_form(ShortString<255>& text, std::int32_t exponent, int explength) {
  text.insert('.', 1, 3);
  const std::uint32_t magnitude = exponent < 0 ? 0u - static_cast<std::uint32_t>(exponent)
                                               : static_cast<std::uint32_t>(exponent);
  ShortString<10> digits = decimal_digits(magnitude);
  if (digits.length() < explength - 2) digits.insert('0', explength - 2 - digits.length(), 1);
  digits.insert(exponent < 0 ? '-' : '+', 1, 1);
  text.push_back('E');
  text.append(digits.text(), static_cast<std::size_t>(digits.length()));
}

// Infinities and NaNs have an exponent field of all ones; their text has no digits.
bool special_text(ShortString<255>& text, const std::uint8_t (&image)[10], bool sign) {
  if ((image[9] & 0x7F) != 0x7F || image[8] != 0xFF) return false;
  std::uint64_t significand;
  std::memcpy(&significand, image, 8);
  if ((significand << 1) == 0)
    text.assign(sign ? "-Inf" : "+Inf", 4);
  else
    text.assign("Nan", 3);
  return true;
}

}  // namespace

void STR_REAL(std::int32_t width, std::int32_t decimals, long double value, int realtype,
              std::uint8_t* result, int capacity) {
  const RealType& type = REALTYPES[realtype];
  if (width == WIDTH_MAXLENGTH) width = type.maxlength;

  std::uint8_t image[10];
  std::memcpy(image, &value, 10);
  const bool sign = (image[9] & 0x80) != 0;

  Digits s;
  ShortString<255>& text = s.buffer;
  if (!special_text(text, image, sign)) {
    value = value < 0 ? -value : value;
    s.budget = type.maxlength - type.explength - 2;
    if (decimals > s.budget) decimals = s.budget;
    if (decimals < 0) {
      if (0 <= width && width < type.minlength) width = type.minlength;
      if (0 < width && width < type.maxlength) s.budget = width - type.explength - 2;
    }
    text.assign(" 0", 2);

    GETINTPART(s, value, type.correction);
    fraction_digits(s, value, decimals, type.correction);
    text.set_length(s.last);
    if (text[2] == '0')
      text.erase(2, 1);
    else
      ++s.exponent;
    if (sign) text[1] = '-';

    if (decimals >= 0 && s.exponent <= 35)
      fixed_form(text, sign, s.exponent, decimals);
    else
      exponent_form(text, s.exponent, type.explength);
  }

  // The blanks give way to the number: a field wider than the result is filled only as far as
  // the result holds, and the stream writes the rest of the blanks.
  const std::int32_t field = width < capacity ? width : capacity;
  if (text.length() < field) text.insert(BLANK, field - text.length(), 1);
  const int n = text.length() < capacity ? text.length() : capacity;
  std::memcpy(result + 1, text.text(), static_cast<std::size_t>(n));
  result[0] = static_cast<std::uint8_t>(n);
}

}  // namespace reference
