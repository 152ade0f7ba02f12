// The number text against the x87 computation it replaced (tests/reference/, kept verbatim): the
// same text, value, error position and x87 faults for millions of values of every class of 80-bit
// pattern, with any settings, and for millions of tokens; and the exact four-step chains against
// the unit's one-step chains, also where a breakpoint of their patterns lies next to a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "float80/float80.h"
#include "float80/x87.h"
#include "lifecycle/lifecycle.h"
#include "realtext/exact.h"
#include "realtext/extended.h"
#include "realtext/real_text.h"
#include "reference/x87_real_text.h"

namespace {

using exact::Real;

// The sanitized build checks the same ground with fewer values.
constexpr long SCALE = DIFFERENTIAL_SCALE;

// The number text computes on the system's unit, the reference on the x87 itself: where the
// software unit is the system's, both are set, and both flags read.
class SystemControlWord : public ::testing::Environment {
  void SetUp() override {
    float80::set_control_word(product::DEFAULT8087CW | float80::EXCEPTION_MASKS);
    x87::set_control_word(product::DEFAULT8087CW | float80::EXCEPTION_MASKS);
  }
};
[[maybe_unused]] const auto* const control_word =
    ::testing::AddGlobalTestEnvironment(new SystemControlWord);

// The exceptions that trap under the system's control word, as a conversion left them.
constexpr std::uint16_t FAULTS =
    float80::EXC_INVALID | float80::EXC_ZERO_DIVIDE | float80::EXC_OVERFLOW;

template <typename Conversion>
std::uint16_t faults_of(Conversion conversion) {
  float80::clear_exceptions();
  x87::clear_exceptions();
  conversion();
  const std::uint16_t faults = (float80::status_word() | x87::status_word()) & FAULTS;
  float80::clear_exceptions();
  x87::clear_exceptions();
  return faults;
}

std::string hex20(long double v) {
  std::uint8_t image[exact::STORED_BYTES];
  std::memcpy(image, &v, sizeof image);
  std::string hex;
  static const char digits[] = "0123456789ABCDEF";
  for (int i = exact::STORED_BYTES - 1; i >= 0; --i) {
    hex += digits[image[i] >> 4];
    hex += digits[image[i] & 15];
  }
  return hex;
}

long double from_fields(std::uint64_t significand, std::uint16_t sign_exponent) {
  std::uint8_t image[exact::STORED_BYTES];
  std::memcpy(image, &significand, exact::SIGNIFICAND_BYTES);
  std::memcpy(image + exact::SIGNIFICAND_BYTES, &sign_exponent, sizeof sign_exponent);
  long double v = 0;
  std::memcpy(&v, image, sizeof image);
  return v;
}

// ---- STR_REAL

enum class Pattern {
  normal,           // any exponent
  near_one,         // exponents of values from 10^-40 to 10^40
  double_value,     // a double widened, as the dialogue has it
  subnormal,        // exponent field 0, integer bit clear
  pseudo_denormal,  // exponent field 0, integer bit set
  zero,
  unnormal,      // exponent field neither 0 nor all ones, integer bit clear
  special,       // exponent field all ones: infinities, NaNs, pseudo-infinities, pseudo-NaNs
  any_bits,      // all 80 bits at random
  decimal_edge,  // next to a power of ten, a run of nines or zeros, or a half at some digit
  short_edge,    // the same shapes from 10^-30 to 10^30, a few units of a double's or the
                 // format's last place away
};

class Patterns {
 public:
  explicit Patterns(std::uint64_t seed) : random_(seed) {}

  long double next(Pattern p) {
    const std::uint64_t bits = random_();
    const std::uint16_t sign = (random_() & 1) ? exact::SIGN_BIT : 0;
    const std::uint16_t ordinary = static_cast<std::uint16_t>(1 + random_() % 0x7FFE);
    constexpr int NEAR_ONE = 133;  // 2^133 > 10^40
    const std::uint16_t near_one =
        static_cast<std::uint16_t>(exact::EXPONENT_BIAS - NEAR_ONE + random_() % (2 * NEAR_ONE));
    switch (p) {
      case Pattern::normal: return from_fields(bits | exact::INTEGER_BIT, sign | ordinary);
      case Pattern::near_one: return from_fields(bits | exact::INTEGER_BIT, sign | near_one);
      case Pattern::double_value: return widened(random_(), sign);
      case Pattern::subnormal: return from_fields(sparse(bits) & ~exact::INTEGER_BIT, sign);
      case Pattern::pseudo_denormal: return from_fields(bits | exact::INTEGER_BIT, sign);
      case Pattern::zero: return from_fields(0, sign);
      case Pattern::unnormal:
        return from_fields(sparse(bits) & ~exact::INTEGER_BIT, sign | ordinary);
      case Pattern::special: return from_fields(sparse(bits), sign | exact::EXPONENT_MASK);
      case Pattern::any_bits: return from_fields(bits, static_cast<std::uint16_t>(random_()));
      case Pattern::decimal_edge: return decimal_edge(sign, DECIMAL_EXPONENTS);
      case Pattern::short_edge: return short_edge(sign);
    }
    return 0;
  }

  // Widths and decimals in and around their ranges, and now and then anything at all.
  std::int32_t width() {
    switch (random_() % 8) {
      case 0: return product::WIDTH_MAXLENGTH;
      case 1: return 4;
      case 2: return static_cast<std::int32_t>(random_() % 150) + 200;
      case 3: return static_cast<std::int32_t>(random_());
      default: return static_cast<std::int32_t>(random_() % 80) - 20;
    }
  }
  std::int32_t decimals() {
    switch (random_() % 8) {
      case 0:
      case 1: return -1;
      case 2: return 4;
      case 3: return static_cast<std::int32_t>(random_());
      case 4: return -static_cast<std::int32_t>(random_() % 40);
      default: return static_cast<std::int32_t>(random_() % 30);
    }
  }
  int realtype() { return static_cast<int>(random_() % product::REALTYPE_COUNT); }
  int capacity() { return random_() % 10 == 0 ? static_cast<int>(random_() % 256) : 255; }

 private:
  // Some significands with long runs of zeros, as small denormals and widened values have.
  std::uint64_t sparse(std::uint64_t bits) {
    return random_() % 4 == 0 ? bits >> (random_() % 64) : bits;
  }

  // Digits such as 1000…, 999…, 12345000…05 or 4999…, at any decimal exponent, a few units of
  // the last place away.
  static constexpr int DECIMAL_EXPONENTS = 4950, SHORT_EXPONENTS = 30;
  std::string edge_text(int exponents) {
    static const char* const shapes[] = {
        "1",        "9999999999999999999999", "12345", "5",
        "49999999", "100000000000000000005",  "25",    "999999999999999"};
    std::string text = shapes[random_() % (sizeof shapes / sizeof *shapes)];
    if (random_() % 2) text += std::string(random_() % 20, random_() % 2 ? '0' : '9');
    if (random_() % 3 == 0) text += "5";
    text += "e" + std::to_string(static_cast<int>(random_() % (2 * exponents)) - exponents);
    return text;
  }

  long double decimal_edge(std::uint16_t sign, int exponents) {
    long double v = std::strtold(edge_text(exponents).c_str(), nullptr);
    for (int steps = static_cast<int>(random_() % 7) - 3; steps != 0; steps += steps < 0 ? 1 : -1)
      v = std::nextafter(v, steps < 0 ? 0.0L : HUGE_VALL);
    return sign ? -v : v;
  }

  // Integers and short decimals, whose digits may come from the whole part, next to the values
  // where its quotients are closest to whole numbers.
  long double short_edge(std::uint16_t sign) {
    if (random_() % 2) return decimal_edge(sign, SHORT_EXPONENTS);
    double v = std::strtod(edge_text(SHORT_EXPONENTS).c_str(), nullptr);
    for (int steps = static_cast<int>(random_() % 7) - 3; steps != 0; steps += steps < 0 ? 1 : -1)
      v = std::nextafter(v, steps < 0 ? 0.0 : HUGE_VAL);
    return sign ? -static_cast<long double>(v) : v;
  }

  long double widened(std::uint64_t bits, std::uint16_t sign) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    const long double v = std::fabs(static_cast<long double>(d));
    return sign ? -v : v;
  }

  std::mt19937_64 random_;
};

struct Request {
  long double value;
  std::int32_t width, decimals;
  int realtype, capacity;
};

// The text and faults of one request, or a description of how the two differ.
std::string str_real_difference(const Request& r) {
  std::uint8_t ours[256], theirs[256];
  const std::uint16_t our_faults = faults_of(
      [&] { product::STR_REAL(r.width, r.decimals, r.value, r.realtype, ours, r.capacity); });
  const std::uint16_t their_faults = faults_of(
      [&] { reference::STR_REAL(r.width, r.decimals, r.value, r.realtype, theirs, r.capacity); });
  const auto text = [](const std::uint8_t* t) { return std::string(t + 1, t + 1 + t[0]); };
  if (our_faults == their_faults && text(ours) == text(theirs)) return {};
  return "str " + hex20(r.value) + " " + std::to_string(r.width) + " " +
         std::to_string(r.decimals) + " " + std::to_string(r.realtype) + " capacity " +
         std::to_string(r.capacity) + ": \"" + text(ours) + "\" faults " +
         std::to_string(our_faults) + ", before \"" + text(theirs) + "\" faults " +
         std::to_string(their_faults);
}

void compare_str_real(Pattern p, long count, std::uint64_t seed) {
  Patterns patterns(seed);
  for (long i = 0; i < count / SCALE; ++i) {
    const long double v = patterns.next(p);
    Request r{v, patterns.width(), patterns.decimals(), patterns.realtype(), patterns.capacity()};
    if (i % 4 == 0) r = {v, 4, 4, product::REALTYPE_DOUBLE, 255};  // the dialogue's settings
    const std::string difference = str_real_difference(r);
    ASSERT_TRUE(difference.empty()) << difference;
  }
}

TEST(StrRealAgainstX87, Normal) { compare_str_real(Pattern::normal, 1'000'000, 1); }
TEST(StrRealAgainstX87, NearOne) { compare_str_real(Pattern::near_one, 3'000'000, 2); }
TEST(StrRealAgainstX87, Doubles) { compare_str_real(Pattern::double_value, 3'000'000, 3); }
TEST(StrRealAgainstX87, Subnormal) { compare_str_real(Pattern::subnormal, 1'000'000, 4); }
TEST(StrRealAgainstX87, PseudoDenormal) {
  compare_str_real(Pattern::pseudo_denormal, 1'000'000, 5);
}
TEST(StrRealAgainstX87, Zero) { compare_str_real(Pattern::zero, 3'000'000, 6); }
TEST(StrRealAgainstX87, Unnormal) { compare_str_real(Pattern::unnormal, 3'000'000, 7); }
TEST(StrRealAgainstX87, Special) { compare_str_real(Pattern::special, 3'000'000, 8); }
TEST(StrRealAgainstX87, AnyBits) { compare_str_real(Pattern::any_bits, 1'000'000, 9); }
TEST(StrRealAgainstX87, DecimalEdges) { compare_str_real(Pattern::decimal_edge, 1'000'000, 12); }
TEST(StrRealAgainstX87, ShortEdges) { compare_str_real(Pattern::short_edge, 1'000'000, 13); }

// Values next to where STR_REAL writes its text at once: the exponent fields below which a fixed
// form is all zeros (the leading bit of 0.99 × 10^-(d + 2) for d decimals) and those bounds
// themselves, with unnormals of the same fields, which must fault; and 2^120 and 10^36, from where
// the exponent form is written from the far integer digits. Every type, with the decimals around
// each bound, the exponent form in several widths and the dialogue's settings.
TEST(StrRealAgainstX87, ShortcutEdges) {
  constexpr int MOST_DECIMALS = 25, STEPS = 3;
  std::vector<long double> centres = {std::ldexp(1.0L, 120), 1e36L};
  for (int d = 0; d <= MOST_DECIMALS; ++d) {
    const long double bound = 0.99L / std::pow(10.0L, d + 2);
    int exponent;
    std::frexp(bound, &exponent);
    centres.push_back(bound);
    centres.push_back(std::ldexp(1.0L, exponent - 1));
  }
  std::vector<long double> values;
  for (long double centre : centres) {
    long double below = centre, above = centre;
    values.push_back(centre);
    for (int i = 0; i < STEPS; ++i) {
      below = std::nextafter(below, 0.0L);
      above = std::nextafter(above, HUGE_VALL);
      values.push_back(below);
      values.push_back(above);
    }
    int exponent;
    std::frexp(centre, &exponent);
    const auto field = static_cast<std::uint16_t>(exponent - 1 + exact::EXPONENT_BIAS);
    for (std::uint16_t f : {field, static_cast<std::uint16_t>(field + 1)})
      for (std::uint64_t significand : {exact::INTEGER_BIT >> 1, exact::INTEGER_BIT - 1})
        values.push_back(from_fields(significand, f));
  }
  for (long double magnitude : values)
    for (long double v : {magnitude, -magnitude})
      for (int type = 0; type < product::REALTYPE_COUNT; ++type) {
        std::vector<Request> requests = {{v, 4, 4, type, 255},
                                         {v, product::WIDTH_MAXLENGTH, -1, type, 255},
                                         {v, 0, -1, type, 255},
                                         {v, 12, -1, type, 255}};
        for (int d = 0; d <= MOST_DECIMALS; ++d) {
          requests.push_back({v, 0, d, type, 255});
          requests.push_back({v, 40, d, type, 255});
          requests.push_back({v, 40, d, type, 20});
        }
        for (const Request& r : requests) {
          const std::string difference = str_real_difference(r);
          ASSERT_TRUE(difference.empty()) << difference;
        }
      }
}

// ---- VAL_REAL

class Tokens {
 public:
  explicit Tokens(std::uint64_t seed) : random_(seed) {}

  // A number of the grammar with parts of every length, then, one time in four, a fault: a byte
  // changed, cut off or added anywhere.
  std::string next() {
    std::string t;
    if (chance(8)) t += chance(2) ? " " : "\t";
    if (chance(3)) t += chance(2) ? "+" : "-";
    t += digits(length());
    if (chance(2)) t += "." + digits(length());
    if (chance(2)) {
      t += chance(2) ? "e" : "E";
      if (chance(2)) t += chance(2) ? "+" : "-";
      t += exponent();
    }
    if (chance(4)) damage(t);
    return t.substr(0, 255);
  }

 private:
  bool chance(int one_in) { return random_() % one_in == 0; }
  int length() {
    if (chance(10)) return static_cast<int>(random_() % 250);
    if (chance(3)) return static_cast<int>(random_() % 45);
    return static_cast<int>(random_() % 21);
  }
  std::string digits(int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += static_cast<char>('0' + (chance(5) ? 0 : random_() % 10));
    return d;
  }
  std::string exponent() {
    switch (random_() % 6) {
      case 0: return std::to_string(4920 + random_() % 40);  // around the first step
      case 1: return std::to_string(9850 + random_() % 20);  // around the second
      case 2: return digits(1 + static_cast<int>(random_() % 12));
      default: return std::to_string(random_() % 5000);
    }
  }
  void damage(std::string& t) {
    const std::size_t at = t.empty() ? 0 : random_() % (t.size() + 1);
    const char junk = static_cast<char>(random_() % 256);
    switch (random_() % 3) {
      case 0: t.insert(at, 1, junk); break;
      case 1: t.resize(at); break;
      default:
        if (at < t.size()) t[at] = junk;
    }
  }

  std::mt19937_64 random_;
};

std::string val_real_difference(const std::string& token) {
  product::ShortString<255> text;
  text.assign(token.data(), token.size());
  long double ours = 0, theirs = 0;
  std::int32_t our_position = -1, their_position = -1;
  const std::uint16_t our_faults =
      faults_of([&] { ours = static_cast<long double>(product::VAL_REAL(text, our_position)); });
  const std::uint16_t their_faults =
      faults_of([&] { theirs = reference::VAL_REAL(text.bytes, their_position); });
  if (our_faults == their_faults && our_position == their_position &&
      std::memcmp(&ours, &theirs, exact::STORED_BYTES) == 0)
    return {};
  return "val \"" + token + "\": " + hex20(ours) + " at " + std::to_string(our_position) +
         " faults " + std::to_string(our_faults) + ", before " + hex20(theirs) + " at " +
         std::to_string(their_position) + " faults " + std::to_string(their_faults);
}

TEST(ValRealAgainstX87, GeneratedTokens) {
  Tokens tokens(10);
  for (long i = 0; i < 3'000'000 / SCALE; ++i) {
    const std::string difference = val_real_difference(tokens.next());
    ASSERT_TRUE(difference.empty()) << difference;
  }
}

// Every power of ten the conversion can build, on either side and in either step.
TEST(ValRealAgainstX87, EveryExponent) {
  constexpr int MOST = 9870;
  for (int e = 0; e <= MOST; e += static_cast<int>(SCALE)) {
    for (const char* form : {"1e", "1e-", "9.87654321e", "-0.000123e-", "123456789012345678901e"}) {
      const std::string difference = val_real_difference(form + std::to_string(e));
      ASSERT_TRUE(difference.empty()) << difference;
    }
  }
}

// Mantissas on either side of 2^64, where the unit starts rounding, and of 2^68 / 10, from where
// a digit rounds away, with every kind of digit after them.
TEST(ValRealAgainstX87, MantissasAtTheirBoundaries) {
  for (std::string prefix :
       {"18446744073709551", "29514790517935282", "2951479051793528", "9999999"})
    for (int middle = 0; middle < 1000; ++middle)
      for (const char* tail : {"", "0", "5", "9", "4999", "50001", ".5", "99999999999999999999"}) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", middle);
        const std::string difference = val_real_difference(prefix + digits + tail);
        ASSERT_TRUE(difference.empty()) << difference;
      }
}

// Whole numbers times powers of ten next to 2^64, below which the product is formed exactly in
// the integer, with a sign, and with a byte after them that does not belong.
TEST(ValRealAgainstX87, WholeTimesPowerNextToTwoTo64) {
  const std::string two_to_64 = "18446744073709551616";
  for (std::size_t digits = 1; digits < two_to_64.size(); ++digits)
    for (int nudge = -2; nudge <= 2; ++nudge) {
      const std::uint64_t whole = std::stoull(two_to_64.substr(0, digits)) + nudge;
      for (std::size_t exponent : {two_to_64.size() - digits - 1, two_to_64.size() - digits})
        for (const char* sign : {"", "-"})
          for (const char* tail : {"", "x"}) {
            const std::string token =
                sign + std::to_string(whole) + "e" + std::to_string(exponent) + tail;
            const std::string difference = val_real_difference(token);
            ASSERT_TRUE(difference.empty()) << difference;
          }
    }
}

// ---- The chains

// Significands next to where the four-step patterns change, and where the next four steps land
// next to them: the products of ten four times land there from about m·2^shift/625 (shift 9 or
// 10), the quotients from about m·625/2^shift (shift 8 to 10).
std::vector<std::uint64_t> near_breakpoints() {
  std::vector<std::uint64_t> breakpoints;
  for (long double ratio : {1.25L, 0.8L}) {
    long double m = 9223372036854775808.0L;  // 2^63
    for (int k = 0; k < 5; ++k) {
      breakpoints.push_back(static_cast<std::uint64_t>(m));
      m = m * ratio;
      if (m >= 18446744073709551616.0L) m = m / 2;
      if (m < 9223372036854775808.0L) m = m * 2;
    }
    breakpoints.push_back(ratio > 1 ? 5ull << 61 : 14757395258967641293ull);
  }
  std::vector<std::uint64_t> around;
  for (std::uint64_t b : breakpoints) {
    std::vector<long double> landings{static_cast<long double>(b)};
    for (int shift = 8; shift <= 10; ++shift) {
      landings.push_back(std::ldexp(static_cast<long double>(b), shift) / 625);
      landings.push_back(std::ldexp(static_cast<long double>(b) * 625, -shift));
    }
    for (long double at : landings) {
      while (at >= 18446744073709551616.0L) at /= 2;
      while (at < 9223372036854775808.0L) at *= 2;
      for (int d = -200; d <= 200; ++d) {
        const std::uint64_t m = static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(d);
        if (m & exact::INTEGER_BIT) around.push_back(m);  // a significand of its binade
      }
    }
  }
  return around;
}

// The quotients as the unit computes them, the last QUOTIENT_RING kept.
int x87_quotients(long double x, long double floor, long double (&ring)[exact::QUOTIENT_RING]) {
  int n = 0;
  for (; x > floor; ++n, x = x / static_cast<long double>(exact::TEN))
    ring[n % exact::QUOTIENT_RING] = x;
  return n;
}

bool same(long double a, long double b) { return std::memcmp(&a, &b, exact::STORED_BYTES) == 0; }

void compare_quotients(Real x, Real floor) {
  Real ours[exact::QUOTIENT_RING];
  long double theirs[exact::QUOTIENT_RING];
  const int n = exact::quotients_above(x, floor, ours);
  ASSERT_EQ(n, x87_quotients(static_cast<long double>(exact::value_of(x)),
                             static_cast<long double>(exact::value_of(floor)), theirs))
      << hex20(static_cast<long double>(exact::value_of(x)));
  for (int k = n > exact::QUOTIENT_RING ? n - exact::QUOTIENT_RING : 0; k < n; ++k) {
    const long double our =
        static_cast<long double>(exact::value_of(ours[k % exact::QUOTIENT_RING]));
    ASSERT_TRUE(same(our, theirs[k % exact::QUOTIENT_RING]))
        << hex20(static_cast<long double>(exact::value_of(x))) << " quotient " << k << ": "
        << hex20(our) << ", the unit's " << hex20(theirs[k % exact::QUOTIENT_RING]);
  }
}

void compare_products(Real x, Real limit, std::int32_t most) {
  std::int32_t our_steps, their_steps = 0;
  const long double ours =
      static_cast<long double>(exact::value_of(exact::tenfold_below(x, limit, most, our_steps)));
  long double theirs = static_cast<long double>(exact::value_of(x));
  for (; their_steps < most && theirs < static_cast<long double>(exact::value_of(limit));
       ++their_steps)
    theirs *= static_cast<long double>(exact::TEN);
  ASSERT_EQ(our_steps, their_steps) << hex20(static_cast<long double>(exact::value_of(x)));
  ASSERT_TRUE(same(ours, theirs)) << hex20(static_cast<long double>(exact::value_of(x))) << " most "
                                  << most << ": " << hex20(ours) << ", the unit's "
                                  << hex20(theirs);
}

TEST(ChainsAgainstX87, QuotientsNextToBreakpoints) {
  const Real floor = exact::of(1.0L - 2.2204460492503131e-16L);
  for (std::uint64_t m : near_breakpoints())
    for (std::int32_t exponent : {0, 100, 1000}) compare_quotients({m, exponent}, floor);
}

TEST(ChainsAgainstX87, ProductsNextToBreakpoints) {
  const Real limit = exact::of(exact::TENTH - 2.2204460492503131e-16L);
  for (std::uint64_t m : near_breakpoints())
    for (std::int32_t exponent : {-200, -1000})
      for (std::int32_t most : {INT32_MAX, 1, 2, 3, 9, 10, 11})
        compare_products({m, exponent}, limit, most);
}

TEST(ChainsAgainstX87, RandomSignificands) {
  std::mt19937_64 random(11);
  const Real floor = exact::of(1.0L - 1.0842021724855044e-19L);
  const Real limit = exact::of(exact::TENTH - 1.1920928955078125e-7L);
  for (long i = 0; i < 1'000'000 / SCALE; ++i) {
    const std::uint64_t m = random() | exact::INTEGER_BIT;
    compare_quotients({m, static_cast<std::int32_t>(random() % 2000) - 63}, floor);
    compare_products({m, -static_cast<std::int32_t>(random() % 2000) - 64}, limit,
                     static_cast<std::int32_t>(random() % 700));
  }
}

}  // namespace
