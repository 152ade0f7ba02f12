// VAL_REAL on any token: the error position against an automaton of the token grammar, +0 on
// every error, the value against strtold within the rounding of its steps, and overflow (error
// 205) exactly where the scaling leaves the extended range.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "fuzz/fpu.h"
#include "realtext/real_text.h"

namespace {

// The token grammar as a table: a state and a byte class give the next state, or none.
enum State { START, SIGN, INT, POINT_ALONE, POINT, FRAC, EXP_MARK, EXP_SIGN, EXP, NONE };
enum Class { BLANK_OR_TAB, PLUS_MINUS, DIGIT, DOT, E_MARK, OTHER, CLASSES };

constexpr State NEXT[NONE][CLASSES] = {
    /* START       */ {START, SIGN, INT, POINT_ALONE, NONE, NONE},
    /* SIGN        */ {NONE, NONE, INT, POINT_ALONE, NONE, NONE},
    /* INT         */ {NONE, NONE, INT, POINT, EXP_MARK, NONE},
    /* POINT_ALONE */ {NONE, NONE, FRAC, NONE, NONE, NONE},
    /* POINT       */ {NONE, NONE, FRAC, NONE, EXP_MARK, NONE},
    /* FRAC        */ {NONE, NONE, FRAC, NONE, EXP_MARK, NONE},
    /* EXP_MARK    */ {NONE, EXP_SIGN, EXP, NONE, NONE, NONE},
    /* EXP_SIGN    */ {NONE, NONE, EXP, NONE, NONE, NONE},
    /* EXP         */ {NONE, NONE, EXP, NONE, NONE, NONE},
};

bool accepting(State s) { return s == INT || s == POINT || s == FRAC || s == EXP; }

Class class_of(std::uint8_t c) {
  if (c == ' ' || c == '\t') return BLANK_OR_TAB;
  if (c == '+' || c == '-') return PLUS_MINUS;
  if (c >= '0' && c <= '9') return DIGIT;
  if (c == '.') return DOT;
  if (c == 'e' || c == 'E') return E_MARK;
  return OTHER;
}

struct Scan {
  std::int32_t position;  // 0: the whole token is a number
  std::size_t scaled;     // the length of the prefix that is scaled (0: none is)
};

Scan scan(const std::string& token) {
  State s = START;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const State next = NEXT[s][class_of(static_cast<std::uint8_t>(token[i]))];
    if (next == NONE)
      return {static_cast<std::int32_t>(i + 1), accepting(s) ? i : 0};  // bytes left over
    s = next;
  }
  if (accepting(s)) return {0, token.size()};
  return {static_cast<std::int32_t>(token.size() + 1), 0};
}

// The parts of a number token: significant digits, the decimal exponent of the digit string
// read as an integer, the exponent as written (saturated), and the rounding steps taken.
struct Number {
  std::string digits;  // without leading zeros
  long long exponent = 0;
  long long written_exponent = 0;
  bool negative_exponent = false;
  int digit_count = 0, fraction_digits = 0;
};

Number parts(const std::string& number) {
  Number n;
  std::size_t i = 0;
  while (number[i] == ' ' || number[i] == '\t' || number[i] == '+' || number[i] == '-') ++i;
  bool fraction = false;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    if (number[i] == '.') {
      fraction = true;
      continue;
    }
    ++n.digit_count;
    if (fraction) ++n.fraction_digits;
    if (n.digits.empty() && number[i] == '0') continue;
    n.digits += number[i];
  }
  if (i < number.size()) {
    ++i;
    if (number[i] == '+' || number[i] == '-') n.negative_exponent = number[i++] == '-';
    for (; i < number.size(); ++i)
      n.written_exponent =
          std::min<long long>(INT32_MAX, n.written_exponent * 10 + number[i] - '0');
  }
  const long long e = n.negative_exponent ? -n.written_exponent : n.written_exponent;
  n.exponent = e - n.fraction_digits;
  return n;
}

constexpr long long FIRST_STEP = 4930, OVERFLOWING_POWER = 4933;

// Overflow of the power of ten itself: 10^4933 is beyond the range, whatever the digits.
bool power_overflows(const Number& n) {
  const long long e = n.written_exponent;
  return (e > FIRST_STEP ? e - FIRST_STEP : e) >= OVERFLOWING_POWER;
}

// log10 of the number's magnitude, from its significant digits.
long double magnitude_log10(const Number& n) {
  const std::string mantissa = "0." + n.digits.substr(0, 40);
  return std::log10(std::strtold(mantissa.c_str(), nullptr)) +
         static_cast<long double>(n.exponent + static_cast<long long>(n.digits.size()));
}

void check_value(const std::string& token, long double value, const Number& n) {
  const long double reference = std::strtold(token.c_str(), nullptr);
  const long long e = n.written_exponent;
  // Each rounding step errs by at most half a unit of the 64-bit significand; the digits, the
  // powers of ten beyond the exact ones and the final divisions and multiplications all round.
  const long long steps = n.digit_count + (e > 27 ? e - 27 : 0) +
                          (n.fraction_digits > 27 ? n.fraction_digits - 27 : 0) + 4;
  const long double tolerance =
      std::fabs(reference) * static_cast<long double>(steps) * 0x1p-63L + 4 * LDBL_TRUE_MIN;
  FUZZ_CHECK(std::fabs(value - reference) <= tolerance, "%s: %La against strtold %La",
             token.c_str(), value, reference);
  FUZZ_CHECK(std::signbit(value) == std::signbit(reference) || value == 0, "%s: sign",
             token.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::hold_input(data, size);
  const std::string token(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  product::ShortString<255> text;
  text.assign(token.data(), token.size());

  fuzz::enter_system_precision();
  std::int32_t position = -1;
  const long double value = static_cast<long double>(product::VAL_REAL(text, position));
  const bool overflow = fuzz::overflowed();

  const Scan expected = scan(token);
  FUZZ_CHECK(position == expected.position, "position %d, the grammar says %d", position,
             expected.position);
  if (position != 0) {
    const long double plus_zero = 0;
    FUZZ_CHECK(std::memcmp(&value, &plus_zero, 10) == 0, "an error gives +0");
  }

  // Overflow comes from the scaling of the number part, before the test for bytes left over.
  if (expected.scaled == 0) {
    FUZZ_CHECK(!overflow, "nothing was scaled, yet overflow");
    return 0;
  }
  const Number n = parts(token.substr(0, expected.scaled));
  if (power_overflows(n)) {
    FUZZ_CHECK(overflow, "10^%lld overflows: error 205", n.written_exponent);
    return 0;
  }
  const bool grows = !n.digits.empty() && !n.negative_exponent;
  const long double log10_max = std::log10(LDBL_MAX);
  constexpr long double MARGIN = 1e-12L;
  if (grows && magnitude_log10(n) > log10_max + MARGIN) {
    FUZZ_CHECK(overflow, "beyond the extended range: error 205");
    return 0;
  }
  if (!grows || magnitude_log10(n) < log10_max - MARGIN)
    FUZZ_CHECK(!overflow, "within the extended range, yet overflow");
  if (position == 0 && !overflow) check_value(token, value, n);
  return 0;
}
