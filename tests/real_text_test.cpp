// Number text: worked values of both forms of STR_REAL and of VAL_REAL's grammar, and the
// rounding boundaries that a one-step change in the algorithms would move.
#include "realtext/real_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "float80/float80.h"
#include "lifecycle/lifecycle.h"
#include "realtext/extended.h"

namespace {

using namespace product;

// The string is built from pointer and length, so the comparisons cover leading blanks and the
// exact length. Type 1, the default, allows 15 digits in the reference table: 22 - 5 - 2.
std::string str_real(long double value, int width, int decimals, int type = 1) {
  ShortString<255> text;
  STR_REAL(width, decimals, value, type, text);
  return std::string(reinterpret_cast<const char*>(text.text()), text.length());
}

// Takes exactly 20 hex digits, sign and exponent first. The x87 stores the lowest byte first, so
// pair i goes to byte 9 - i: in "4002C570A3D70A3D70A4" the 40 lands in image[9] and the A4 in
// image[0].
long double from_hex20(const char* hex) {
  std::uint8_t image[10];
  for (int i = 0; i < 10; ++i)
    image[9 - i] = static_cast<std::uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  // A long double takes more storage than the ten bytes copied in, so the zero gives the remaining
  // bytes a value first.
  long double v = 0;
  std::memcpy(&v, image, 10);
  return v;
}

// What one VAL_REAL call leaves behind: its value, the error position (0 when the whole token was
// accepted) and whether the overflow flag was raised on the way.
struct Val {
  long double value;
  std::int32_t position;
  bool overflow;
};

Val val_real(const std::string& token) {
  ShortString<255> text;
  text.assign(token.data(), token.size());
  Val r;
  // Exception flags are sticky. Without this clear, an overflow left by earlier arithmetic would
  // be reported for this token; the status word must then be read before the second clear wipes
  // it.
  float80::clear_exceptions();
  r.value = static_cast<long double>(VAL_REAL(text, r.position));
  r.overflow = (float80::status_word() & float80::EXC_OVERFLOW) != 0;
  float80::clear_exceptions();
  return r;
}

// Compares only the ten bytes that hold the value, as padding may differ. Unlike ==, this tells -0
// from +0, which the "-0" case of the grammar test depends on.
bool same_bits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The number text is defined under the system's control word; its exceptions stay masked here,
// so that the conversions run the same steps and a fault shows as a flag afterwards.
class SystemControlWord : public ::testing::Environment {
  void SetUp() override { float80::set_control_word(DEFAULT8087CW | float80::EXCEPTION_MASKS); }
};
// The variable exists only so that its initializer registers the environment before main runs the
// tests. GoogleTest owns the object from then on and deletes it, so it must not be deleted here.
[[maybe_unused]] const auto* const control_word =
    ::testing::AddGlobalTestEnvironment(new SystemControlWord);

// The value is a double on purpose: the literal is rounded to 53 bits before it is widened, and
// that error decides on which side of a decimal midpoint the case lies.
struct Shown {
  const char* what;
  double value;
  const char* text;
};

// The dialogue's settings: real type 1, decimals 4, width 4.
const Shown kDialogueTexts[] = {
    {"six", 6, "6.0000"},
    {"0.1 x 0.2", 0.1 * 0.2, "0.0200"},
    {"minus three", -3, "-3.0000"},
    {"2.5e-5 rounds down", 2.5e-5, "0.0000"},
    {"0.00005 lies above its midpoint", 0.00005, "0.0001"},
    {"0.99995 carries into the carry slot", 0.99995, "1.0000"},
    {"1e15", 1e15, "1000000000000000.0000"},
    {"1e20 shows all 21 digits", 1e20, "100000000000000000000.0000"},
    {"15 significant digits, then zeros", 123456789012345678.0, "123456789012346000.0000"},
    {"1.5e300 in the exponent form", 1.5e300, " 1.50000000000000E+300"},
    {"plus zero", 0.0, "0.0000"},
    {"minus zero keeps its sign", -0.0, "-0.0000"},
    {"small negative", -0.00001, "-0.0000"},
    {"tiny negative", -1e-7, "-0.0000"},
    {"0.00015 lies below its midpoint", 0.00015, "0.0002"},
    {"below midpoint by less than the correction", 1.97095, "1.9710"},
    {"below midpoint by more than the correction", 9.00625, "9.0062"},
    {"99.99995 lies below", 99.99995, "99.9999"},
    {"9.99995 lies above and carries", 9.99995, "10.0000"},
    {"largest double below 1", 1 - 0x1p-53, "1.0000"},
    {"1 - 2^-52 equals the threshold", 1 - 0x1p-52, "1.0000"},
    {"9.999999999999998", 9.999999999999998, "10.0000"},
    {"two thirds", 2.0 / 3.0, "0.6667"},
    {"14 integer digits", 12345678901234.5678, "12345678901234.6000"},
    {"15 integer digits round to whole", 123456789012345.67, "123456789012346.0000"},
    {"carry past 15 digits", 999999999999999.5, "1000000000000000.0000"},
    {"36 integer digits", 1e35, "100000000000000000000000000000000000.0000"},
    {"last double shown fixed", 999999999999999452124827015312310272.0,
     "999999999999999000000000000000000000.0000"},
    {"carry to a 16th digit switches form", 999999999999999599698779604988723200.0,
     " 1.000000000000000E+036"},
    {"1e36", 1e36, " 1.00000000000000E+036"},
    {"largest double", DBL_MAX, " 1.79769313486232E+308"},
    {"smallest subnormal", 4.9406564584124654e-324, "0.0000"},
};

// Between 1 and 2 a literal is off by at most 2^-53, less than the correction of about 2^-52 added
// before rounding, so 1.97095 still rounds up. Between 8 and 16 the error can reach 2^-50, so
// 9.00625 can stay below and shows 9.0062.
TEST(StrReal, DialogueSettings) {
  for (const Shown& c : kDialogueTexts) EXPECT_EQ(str_real(c.value, 4, 4), c.text) << c.what;
}

struct Formatted {
  const char* what;
  long double value;
  int width, decimals;
  const char* text;
};

// In the reference steps 1/3 with 15 decimals ends in 4 because 0.33333333333333331 gains the
// correction 0.00000000000000022 and the rounding half 0.0000000000000005, giving
// 0.33333333333333403. In exponent form, width 0 is raised to the minimum 9, which leaves 9 - 5 -
// 2 = 2 digits; width 10 leaves 3.
const Formatted kOtherSettings[] = {
    {"1/3 with 15 decimals", 1.0 / 3.0, 0, 15, "0.333333333333334"},
    {"decimals capped at 15", 1.0 / 3.0, 0, 20, "0.333333333333334"},
    {"2.5 with no decimals", 2.5, 0, 0, "3"},
    {"-2.5 with no decimals", -2.5, 0, 0, "-3"},
    {"width pads on the left", 3.14159, 10, 2, "      3.14"},
    {"negative padded", -0.04, 8, 1, "    -0.0"},
    {"six in twelve", 6, 12, 4, "      6.0000"},
    {"width below the length never cuts", 123.5, 2, 1, "123.5"},
    {"plus infinity", HUGE_VALL, 4, 4, "+Inf"},
    {"minus infinity padded", -HUGE_VALL, 10, 4, "      -Inf"},
    {"NaN padded", std::numeric_limits<long double>::quiet_NaN(), 4, 4, " Nan"},
    {"negative NaN shows no sign", -std::numeric_limits<long double>::quiet_NaN(), 0, 4, "Nan"},
    {"exponent form, full budget", 6, -32767, -1, " 6.00000000000000E+000"},
    {"exponent form, width 0", 6, 0, -1, " 6.0E+000"},
    {"exponent form, width 10", 6, 10, -1, " 6.00E+000"},
    {"exponent form below 1", 2.5e-5, -32767, -1, " 2.50000000000000E-005"},
    {"exponent form negative", -3, -32767, -1, "-3.00000000000000E+000"},
};

TEST(StrReal, OtherSettings) {
  for (const Formatted& c : kOtherSettings)
    EXPECT_EQ(str_real(c.value, c.width, c.decimals), c.text) << c.what;
}

TEST(StrReal, OtherRealTypes) {
  EXPECT_EQ(str_real(1.0L / 3, WIDTH_MAXLENGTH, -1, REALTYPE_EXTENDED),
            " 3.3333333333333333E-0001");
  // The large corrections of single precision and of the 23-digit type show in the last digits.
  EXPECT_EQ(str_real(1.0L / 3, WIDTH_MAXLENGTH, -1, REALTYPE_SINGLE), " 3.333334525E-01");
  // Type 4 reserves no room for the exponent, so 25 - 0 - 2 = 23 digits appear and the exponent is
  // not padded with zeros.
  EXPECT_EQ(str_real(1.0L / 3, -32767, -1, 4), " 3.3333333333333333345620E-1");
  // Type 3 shows 23 - 6 - 2 = 15 digits, as type 1 does, but pads its exponent to four digits.
  EXPECT_EQ(str_real(-6, -32767, -1, 3), "-6.00000000000000E+0000");
}

TEST(StrReal, ValueOfExactlyOneInFractionLoopIsNotCarriedTwice) {
  // The mend of the rule, which takes the fraction in the digit loop only of a value greater
  // than 1. This value (1.099949999999999778) with its rounding half added reaches the loop's
  // second digit with exactly 1: by the rule the next product is 10, a digit of ten that carries
  // into the 1 already shown, 1.2000. The value's own digits, rounded, are 1.1000.
  EXPECT_EQ(str_real(from_hex20("3FFF8CCB295E9E1B009A"), 0, 4), "1.1000");
}

TEST(StrReal, ResultIsCutToItsCapacity) {
  ShortString<3> small;
  // The capacity cuts from the right: "6.0000" keeps its first three characters.
  STR_REAL(0, 4, 6.0L, 1, small);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.text()), small.length()), "6.0");
  EXPECT_EQ(str_real(1, 300, 0).size(), 255u);
}

TEST(StrReal, FieldsWiderThanTheResultKeepTheWholeNumber) {
  struct Wide {
    const char* what;
    long double value;
    int width;
    std::string text;
  } cases[] = {
      {"12.34 in a field of 256", from_hex20("4002C570A3D70A3D70A4"), 256,
       std::string(248, ' ') + "12.3400"},
      {"12.34 in a field of exactly 255", from_hex20("4002C570A3D70A3D70A4"), 255,
       std::string(248, ' ') + "12.3400"},
      {"plus infinity in 256", HUGE_VALL, 256, std::string(251, ' ') + "+Inf"},
      {"minus infinity in 1000", -HUGE_VALL, 1000, std::string(251, ' ') + "-Inf"},
      {"exponent form in 300", 1.5e300, 300, std::string(233, ' ') + " 1.50000000000000E+300"},
  };
  // Each expected text is exactly 255 characters, for example 248 blanks and the 7 of "12.3400".
  // Padding to the full width before cutting would lose the number's last characters.
  for (const Wide& c : cases) EXPECT_EQ(str_real(c.value, c.width, 4), c.text) << c.what;
  // A smaller result gets as many blanks as it holds in front of the number.
  ShortString<10> small;
  STR_REAL(12, 4, 6.0L, 1, small);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.text()), small.length()), "    6.0000");
}

// 1e30 has 31 quotients, so the ring wraps and its newest entry sits at index 13. Entries 13 to 1
// and 18 to 15 give the 17 digits, entry 14 decides the rounding, and the fixed form appends the
// missing zeros.
TEST(StrReal, WrappedIntegerRingKeepsSeventeenDigits) {
  // More than 18 quotients: only the newest 18 are kept, 17 of them give digits.
  EXPECT_EQ(str_real(1e30L, 0, 0, 2), "1000000000000000000000000000000");
  // 10^4000: the quotient chain gives 17 nines, and the rounding carries into an 18th digit.
  EXPECT_EQ(str_real(1e4000L, -32767, -1, 2), " 1.00000000000000000E+4000");
}

TEST(StrReal, ExtremeAndUnusualPatterns) {
  // Values far outside the double range and bit patterns the x87 does not produce itself.
  EXPECT_EQ(str_real(LDBL_MAX, -32767, -1, 2), " 1.1897314953572318E+4932");
  // Scaling this value up to a first digit takes thousands of steps and drives the digit budget
  // far below zero. The reference then returns before rounding, and its fixed form inserts at most
  // 40 zeros before cutting to four decimals.
  EXPECT_EQ(str_real(LDBL_TRUE_MIN, 0, 4), "0.0000");
  // The top significand bit is ignored when infinity is told from NaN, so this pattern counts as
  // infinity although that bit is clear.
  EXPECT_EQ(str_real(from_hex20("7FFF0000000000000000"), 0, 4), "+Inf");  // pseudo-infinity
  EXPECT_EQ(str_real(from_hex20("FFFF0000000000000001"), 0, 4), "Nan");   // pseudo-NaN
  // A pseudo-denormal is read as the denormal of the same significand.
  EXPECT_EQ(str_real(from_hex20("00008000000000000000"), -32767, -1, 2),
            str_real(LDBL_MIN, -32767, -1, 2));
}

TEST(StrReal, AnyBitPatternAnySettingsGivesBoundedText) {
  // The fixed seed repeats the same patterns in each run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t significand = random();
    std::uint16_t se = static_cast<std::uint16_t>(random());
    std::uint8_t image[10];
    std::memcpy(image, &significand, 8);
    std::memcpy(image + 8, &se, 2);
    long double v = 0;
    std::memcpy(&v, image, 10);
    // The remainder is taken while the number is still unsigned, so the ranges are exact: widths
    // -300 to 299, decimals -30 to 29, and types 0 to 5, which are the six rows of the reference
    // table.
    int width = static_cast<int>(random() % 600) - 300;
    int decimals = static_cast<int>(random() % 60) - 30;
    int type = static_cast<int>(random() % 6);
    float80::clear_exceptions();
    std::string text = str_real(v, width, decimals, type);
    float80::clear_exceptions();
    ASSERT_FALSE(text.empty());
    ASSERT_LE(text.size(), 255u);
  }
}

TEST(StrReal, ExponentFormReadsBackClosely) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  // Powers within 4000 keep the product well inside the normal long double range, so neither
  // overflow nor lost low bits disturb the comparison.
  std::uniform_int_distribution<int> power(-4000, 4000);
  for (int i = 0; i < 5000; ++i) {
    long double v = mantissa(random) * std::pow(10.0L, power(random));
    Val back = val_real(str_real(v, -32767, -1, 2));
    ASSERT_EQ(back.position, 0);
    // Seventeen digits are off by at most about 5e-17 of the value, the worst case being a leading
    // digit 1. The doubles next to 1 are farther away than 1e-16, so this passes only if the
    // quotient rounds to exactly 1.
    ASSERT_NEAR(static_cast<double>(back.value / v), 1.0, 1e-16) << str_real(v, -32767, -1, 2);
  }
}

// Positions count from 1 and name the first character that does not fit. A token that ends too
// early gives its length plus one, so "1e+" gives 4.
struct Parsed {
  const char* text;
  long double value;
  std::int32_t position;
};

TEST(ValReal, GrammarAndErrorPositions) {
  // Leading blanks and tabs are accepted but a trailing blank is an error, and each refused token
  // has the value +0. Expected values such as 2.5L / 100000 divide two exact numbers and so are
  // rounded only once.
  const Parsed cases[] = {
      {"12", 12, 0},
      {" 12", 12, 0},
      {"\t12", 12, 0},
      {"+.5", 0.5, 0},
      {"1.", 1, 0},
      {"-0", -0.0L, 0},
      {"1E5", 1e5, 0},
      {"1e+5", 1e5, 0},
      {"-1.5e-3", -(1.5L / 1000), 0},
      {"", 0, 1},
      {"+", 0, 2},
      {"-", 0, 2},
      {".", 0, 2},
      {"-.", 0, 3},
      {"e5", 0, 1},
      {"1e", 0, 3},
      {"1e+", 0, 4},
      {"1ex", 0, 3},
      {"12abc", 0, 3},
      {"1,5", 0, 2},
      {"1.2.3", 0, 4},
      {"1e2.5", 0, 4},
      {"Inf", 0, 1},
      {"NaN", 0, 1},
      {"12 ", 0, 3},
      {"\xB3"
       "1",
       0, 1},
      {"0.1", static_cast<long double>(exact::TENTH), 0},
      {"2.5e-5", 2.5L / 100000, 0},
  };
  for (const Parsed& c : cases) {
    Val r = val_real(c.text);
    EXPECT_EQ(r.position, c.position) << '"' << c.text << '"';
    EXPECT_TRUE(same_bits(r.value, c.value)) << '"' << c.text << '"';
    EXPECT_FALSE(r.overflow) << '"' << c.text << '"';
  }
}

TEST(ValReal, ScalingAtTheEdgesOfTheRange) {
  struct Edge {
    const char* text;
    bool overflow;
    long double value;
  };
  // Overflow can come from the scaling alone: 0e9863 raises it with a zero mantissa, and 1e-9863
  // although the result is tiny. In "1e5000x" the flag is raised despite the stray letter.
  const Edge cases[] = {
      {"1e4932", false, 0},       {"1.2e4932", true, 0},       {"119e4930", true, 0},
      {"0e9862", false, 0},       {"1e-9862", false, 0},       {"0e9863", true, 0},
      {"1e-9863", true, 0},       {"1e-4952", false, 0},       {"1e5000x", true, 0},
      {"1e99999999999", true, 0}, {"1e-99999999999", true, 0},
  };
  for (const Edge& c : cases) {
    Val r = val_real(c.text);
    EXPECT_EQ(r.overflow, c.overflow) << c.text;
    // 1e4932 is the one case without overflow whose value is not zero; it is checked after the
    // loop. Values of overflowing tokens are left unchecked.
    if (!c.overflow && std::string(c.text) != "1e4932") {
      EXPECT_EQ(r.value, 0) << c.text;
    }
  }
  Val big = val_real("1e4932");
  EXPECT_NEAR(static_cast<double>(big.value / 1e4932L), 1.0, 1e-15);
}

TEST(ValReal, RoundedToDoubleAsTheDialogueStoresIt) {
  // Rounds twice, first to the 80-bit value and then to double. The first two expected values are
  // written with 17 digits, enough to name one particular double.
  auto stored = [](const char* text) { return static_cast<double>(val_real(text).value); };
  EXPECT_EQ(stored("4.119e-128"), 4.1189999999999997e-128);
  EXPECT_EQ(stored("1.82666130901e228"), 1.8266613090100002e+228);
  EXPECT_EQ(stored("0.1"), 0.1);
  EXPECT_EQ(stored("0.2"), 0.2);
  EXPECT_EQ(stored("2.5e-5"), 2.5e-5);
  EXPECT_EQ(stored("123456789012345678"), 123456789012345678.0);
}

TEST(ValReal, LongTokensKeepEveryDigit) {
  // 255 nines fill the short string completely. Dropping even one digit would make the value ten
  // times too small, far outside the tolerance.
  std::string digits(255, '9');
  Val r = val_real(digits);
  EXPECT_EQ(r.position, 0);
  EXPECT_NEAR(static_cast<double>(r.value / 1e255L), 1.0, 1e-15);
}

}  // namespace
