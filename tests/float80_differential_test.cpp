// The software unit against the x87, bit for bit: every operation the system uses, on operands of
// every class the format has, under control words of every precision and rounding and with the
// exceptions masked, the system's three unmasked, or all unmasked. Compared: the result, the six
// flags and whether an exception is left pending (the fault the next operation delivers); where
// an unmasked exception leaves a store unwritten, its bytes are not compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "float80/operations.h"
#include "support/x87_ops.h"

namespace {

using float80::core::Class;
using float80::core::Value;
namespace core = float80::core;

using x87_ops::ERROR_SUMMARY;
using x87_ops::status_of;

// Every loop's iteration count is divided by this build-time setting: at 1 the arithmetic tests
// run 400,000 pairs each, at 10 they run 40,000. It must not be 0.
constexpr long SCALE = DIFFERENTIAL_SCALE;

// The operand classes, each generated with bit patterns that reach its edges.
enum class Kind {
  zero,
  denormal,
  pseudo_denormal,
  normal,       // any exponent
  near_one,     // products and quotients near 1, sums that cancel
  near_limits,  // results that overflow or underflow, or round across the limits
  few_bits,     // significands with few bits set: exact results and ties
  unnormal,
  infinity,
  pseudo_infinity,
  quiet_nan,
  signaling_nan,
  pseudo_nan,
  // Being last, this equals the number of kinds, 13, and serves as the modulus when one is drawn.
  // A new kind goes before it and needs a case in Operands::of.
  count
};

// Indexed by the value of Kind, so the order and number of names must follow the enumeration.
const char* const KIND_NAMES[] = {"zero",      "denormal",    "pseudo-denormal", "normal",
                                  "near one",  "near limits", "few bits",        "unnormal",
                                  "infinity",  "pseudo-inf",  "quiet NaN",       "signaling NaN",
                                  "pseudo-NaN"};

// Everything drawn comes from one seeded generator, so a run can be repeated exactly. An added or
// removed draw shifts all the operands after it.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  Kind kind() { return static_cast<Kind>(random_() % static_cast<unsigned>(Kind::count)); }

  Value of(Kind k) {
    const std::uint16_t sign = (random_() & 1) ? core::SIGN : 0;
    const std::uint64_t bits = significand();
    auto with = [&](std::uint64_t s, int field) {
      return Value{s, static_cast<std::uint16_t>(sign | field)};
    };
    switch (k) {
      case Kind::zero: return with(0, 0);
      // The shift spreads the leading bit over all positions, giving denormals of every size. It
      // may also clear every bit, and the final 1 keeps such a value from becoming a zero.
      case Kind::denormal: return with((bits & ~core::INTEGER_BIT) >> (random_() % 64) | 1, 0);
      case Kind::pseudo_denormal: return with(bits | core::INTEGER_BIT, 0);
      // The remainder is 0 to 0x7FFD, so the exponent field runs from 1 to 0x7FFE and never takes
      // the values kept for denormals and infinities.
      case Kind::normal: return with(bits | core::INTEGER_BIT, 1 + random_() % 0x7FFE);
      // The exponents lie within 70 of the bias, so two operands are at most 140 apart. That
      // covers sums that cancel as well as ones where the smaller operand is shifted wholly beyond
      // the 64-bit significand.
      case Kind::near_one: return with(bits | core::INTEGER_BIT, core::BIAS - 70 + random_() % 141);
      case Kind::near_limits: {
        // Near each format's largest and smallest: the extended's, the double's, the single's.
        static constexpr int EDGES[] = {1,
                                        64,
                                        0x7FFE,
                                        core::BIAS + 1023,
                                        core::BIAS - 1022,
                                        core::BIAS - 1074,
                                        core::BIAS + 127,
                                        core::BIAS - 126,
                                        core::BIAS - 149,
                                        core::BIAS + 8191,
                                        core::BIAS - 8191};
        const int edge = EDGES[random_() % std::size(EDGES)] + static_cast<int>(random_() % 9) - 4;
        // The offset of -4 to 4 can leave the range of normal exponents, so it is clamped: edge 1
        // with offset -4 gives -3 and becomes 1, and 0x7FFE with 4 becomes 0x7FFE again.
        return with(bits | core::INTEGER_BIT, edge < 1 ? 1 : edge > 0x7FFE ? 0x7FFE : edge);
      }
      case Kind::few_bits: {
        std::uint64_t s = core::INTEGER_BIT;
        // Up to three more bits are set. They may fall on each other or on the integer bit, so the
        // significand has between one and four bits.
        for (int n = static_cast<int>(random_() % 4); n > 0; --n) s |= 1ull << (random_() % 64);
        return with(s, 1 + static_cast<int>(random_() % 0x7FFE));
      }
      case Kind::unnormal:
        // The integer bit is clear although the exponent is not 0, which the x87 treats as an
        // invalid operand. The shift may leave a significand of 0, and that is still of this
        // class.
        return with((bits & ~core::INTEGER_BIT) >> (random_() % 64), 1 + random_() % 0x7FFE);
      case Kind::infinity: return with(core::INTEGER_BIT, core::ALL_ONES);
      case Kind::pseudo_infinity: return with(0, core::ALL_ONES);
      case Kind::quiet_nan: return with(bits | core::INTEGER_BIT | core::QUIET_BIT, core::ALL_ONES);
      case Kind::signaling_nan:
        // With the quiet bit cleared, the fraction could be all zero, which would encode an
        // infinity. The low bit set here prevents that.
        return with(((bits | core::INTEGER_BIT) & ~core::QUIET_BIT) | 1, core::ALL_ONES);
      // The low bit keeps the significand from being 0, which would make this a pseudo-infinity.
      case Kind::pseudo_nan: return with((bits & ~core::INTEGER_BIT) | 1, core::ALL_ONES);
      case Kind::count: break;
    }
    // Reached only for Kind::count, which kind() never returns.
    return {};
  }

  // Random bits, runs of ones or zeros at the end (halfway cases of every precision), or few.
  std::uint64_t significand() {
    const std::uint64_t r = random_();
    switch (random_() % 4) {
      case 0: return r;
      case 1: return r | ((1ull << (random_() % 64)) - 1);
      // Clearing the low bits produces exact values and ties. A double drops the low 11 of the 64
      // bits, so with 10 of them cleared the dropped part is either zero or exactly one half.
      case 2: return r & ~((1ull << (random_() % 64)) - 1);
      default: return r >> (random_() % 64) << (random_() % 64);
    }
  }

  // A control word: any precision (the reserved setting too) and rounding; masks all set, the
  // system's, or none. The reserved bit 6 and the infinity bit are set, as in the system's word.
  std::uint16_t control() {
    // The flags and their masks share bit positions. 0x32 masks denormal, underflow and precision,
    // and leaves invalid operation, division by zero and overflow unmasked.
    static constexpr std::uint16_t MASKS[] = {0x3F, 0x32, 0x00};
    static constexpr std::uint16_t PRECISIONS[] = {0x000, 0x100, 0x200, 0x300};
    static constexpr std::uint16_t FIXED_BITS = 0x1040;
    return static_cast<std::uint16_t>(FIXED_BITS | MASKS[random_() % 3] |
                                      PRECISIONS[random_() % std::size(PRECISIONS)] |
                                      (random_() % 4) << core::ROUNDING_SHIFT);
  }

  std::uint64_t bits() { return significand(); }

 private:
  std::mt19937_64 random_;
};

std::string hex(Value v) {
  // The text takes 20 characters and a terminator: 4 digits for sign and exponent, 16 for the
  // significand. The same form serves failure messages and the comparison of whole numbers.
  char text[32];
  std::snprintf(text, sizeof text, "%04X%016llX", v.sign_exponent,
                static_cast<unsigned long long>(v.significand));
  return text;
}

// Counts of comparisons per operation and class, printed when the run ends.
std::map<std::string, long>& counts() {
  // A local static is built at its first use, so the table does not depend on initialization
  // order. The map keeps its keys sorted, which groups the printed lines by operation.
  static std::map<std::string, long> table;
  return table;
}

void count(const std::string& operation, const std::string& classes) {
  ++counts()[operation + " | " + classes];
}

class CountsTable : public ::testing::Environment {
  void TearDown() override {
    long total = 0;
    for (const auto& [key, n] : counts()) total += n;
    std::printf("%ld operations compared with the x87:\n", total);
    for (const auto& [key, n] : counts()) std::printf("  %-52s %8ld\n", key.c_str(), n);
  }
};
// The initializer runs for its side effect: it registers the environment before the tests start.
// The framework takes ownership of the object and deletes it, so nothing here may do so.
[[maybe_unused]] const auto* const counts_table =
    ::testing::AddGlobalTestEnvironment(new CountsTable);

using Arithmetic = x87_ops::Outcome (*)(Value, Value, std::uint16_t);
using Soft = Value (*)(Value, Value, std::uint16_t, std::uint16_t&);

// Both units get the same operands and control word. The software reports only flags, which
// status_of combines with the control word into a status comparable to the hardware's. Unlike in
// the loads and stores, the value is compared even when an unmasked exception is pending.
void compare_arithmetic(const char* name, Arithmetic hardware, Soft soft, std::uint64_t seed) {
  x87_ops::SavedControlWord saved;
  Operands operands(seed);
  const long n = 400'000 / SCALE;
  int failures = 0;
  // The loop ends after ten mismatches, so that one systematic difference does not flood the
  // report with hundreds of thousands of lines.
  for (long i = 0; i < n && failures < 10; ++i) {
    const Kind ka = operands.kind(), kb = operands.kind();
    const Value a = operands.of(ka), b = operands.of(kb);
    const std::uint16_t control = operands.control();
    const x87_ops::Outcome theirs = hardware(a, b, control);
    // The operation receives the flags by reference, so they start from zero for each pair and
    // show this operation's exceptions alone.
    std::uint16_t flags = 0;
    const Value ours = soft(a, b, control, flags);
    const std::uint16_t status = status_of(flags, control);
    count(name,
          std::string(KIND_NAMES[static_cast<int>(ka)]) + ", " + KIND_NAMES[static_cast<int>(kb)]);
    if (ours.significand != theirs.value.significand ||
        ours.sign_exponent != theirs.value.sign_exponent || status != theirs.status) {
      ++failures;
      ADD_FAILURE() << name << " " << hex(a) << ", " << hex(b) << " control " << std::hex << control
                    << ": " << hex(ours) << " status " << status << ", the x87's "
                    << hex(theirs.value) << " status " << theirs.status;
    }
  }
}

TEST(Float80AgainstX87, Multiply) {
  compare_arithmetic("multiply", x87_ops::multiply, core::multiply, 1);
}

TEST(Float80AgainstX87, Divide) { compare_arithmetic("divide", x87_ops::divide, core::divide, 2); }

TEST(Float80AgainstX87, Add) {
  // Addition and subtraction share one function, told apart by its third argument. A lambda
  // without captures converts to the plain function pointer that Soft asks for.
  compare_arithmetic(
      "add", x87_ops::add,
      [](Value a, Value b, std::uint16_t c, std::uint16_t& f) {
        return core::add(a, b, false, c, f);
      },
      3);
}

TEST(Float80AgainstX87, Subtract) {
  compare_arithmetic(
      "subtract", x87_ops::subtract,
      [](Value a, Value b, std::uint16_t c, std::uint16_t& f) {
        return core::add(a, b, true, c, f);
      },
      4);
}

// The condition codes are compared unless an unmasked invalid operation left them unset.
void compare_comparison(const char* name, Arithmetic hardware, bool ordered, bool with_zero,
                        std::uint64_t seed) {
  x87_ops::SavedControlWord saved;
  Operands operands(seed);
  const long n = 200'000 / SCALE;
  int failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    // In the test against zero no second operand is drawn, and b is fixed at +0, the value the
    // x87's test instruction compares with.
    const Kind ka = operands.kind(), kb = with_zero ? Kind::zero : operands.kind();
    const Value a = operands.of(ka), b = with_zero ? Value{0, 0} : operands.of(kb);
    const std::uint16_t control = operands.control();
    const x87_ops::Outcome theirs = hardware(a, b, control);
    std::uint16_t flags = 0;
    const core::Order order = core::compare(a, b, ordered, flags);
    std::uint16_t status = status_of(flags, control);
    // A flag counts as unmasked when its bit in the control word is 0. An invalid operation under
    // mask 0x3F therefore still sets the codes, while under 0x32 or 0x00 it does not.
    const bool codes_set = (flags & ~control & core::INVALID) == 0;
    if (codes_set) status |= x87_ops::condition_codes(order);
    // When the codes are not compared they are removed from the hardware's status as well, since
    // what it shows there is left over and says nothing about these operands.
    const std::uint16_t their_status =
        codes_set ? theirs.status : theirs.status & ~x87_ops::CONDITION_CODES;
    count(name, std::string(KIND_NAMES[static_cast<int>(ka)]) + ", " +
                    (with_zero ? "+0" : KIND_NAMES[static_cast<int>(kb)]));
    if (status != their_status) {
      ++failures;
      ADD_FAILURE() << name << " " << hex(a) << ", " << hex(b) << " control " << std::hex << control
                    << ": status " << status << ", the x87's " << their_status;
    }
  }
}

TEST(Float80AgainstX87, CompareOrdered) {
  compare_comparison("compare", x87_ops::compare_ordered, true, false, 5);
}

TEST(Float80AgainstX87, CompareUnordered) {
  compare_comparison("compare unordered", x87_ops::compare_unordered, false, false, 6);
}

TEST(Float80AgainstX87, TestAgainstZero) {
  compare_comparison("test with zero", x87_ops::test_zero, true, true, 7);
}

// The real types' stored bits of each class, for the loads.
std::uint64_t stored_bits(Operands& operands, const core::Layout& l, int& kind) {
  const int exponent_bits = l.exponent_bits, fraction_bits = l.fraction_bits;
  // The masks follow from the layout's widths. A single has 23 fraction bits and 8 exponent bits,
  // which gives a fraction mask of 0x7FFFFF, an all-ones field of 255 and the sign at bit 31.
  const std::uint64_t fraction_mask = (1ull << fraction_bits) - 1;
  const std::uint64_t all_ones = (1ull << exponent_bits) - 1;
  const std::uint64_t sign = (operands.bits() & 1) << (exponent_bits + fraction_bits);
  const std::uint64_t fraction = operands.bits() & fraction_mask;
  kind = static_cast<int>(operands.bits() % 5);
  std::uint64_t field = 0, f = fraction;
  switch (kind) {
    case 0: f = 0; break;                                         // zero
    // Setting the low bit keeps the fraction from being 0, which with an exponent field of 0 would
    // be a zero.
    case 1: f = fraction | 1; break;                              // denormal
    // For a single the remainder is 0 to 253, so the field is 1 to 254, clear of both special
    // exponents.
    case 2: field = 1 + operands.bits() % (all_ones - 1); break;  // normal
    case 3:
      field = all_ones;
      f = 0;
      break;  // infinity
    default:
      field = all_ones;
      // A fraction of 0 would mean infinity here, hence the low bit. The fraction's top bit stays
      // random and decides between quiet and signaling.
      f = fraction | 1;
      break;  // NaN, quiet or signaling
  }
  return sign | field << fraction_bits | f;
}

const char* const STORED_KINDS[] = {"zero", "denormal", "normal", "infinity", "NaN"};

// The flag selects the hardware load and the layout steers the software one, so both must name the
// same format.
void compare_load(const char* name, const core::Layout& layout, bool single, std::uint64_t seed) {
  x87_ops::SavedControlWord saved;
  Operands operands(seed);
  const long n = 200'000 / SCALE;
  int failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    int kind;
    const std::uint64_t bits = stored_bits(operands, layout, kind);
    const std::uint16_t control = operands.control();
    const x87_ops::Outcome theirs =
        single ? x87_ops::load_single(static_cast<std::uint32_t>(bits), control)
               : x87_ops::load_double(bits, control);
    std::uint16_t flags = 0;
    const Value ours = core::load(bits, layout, flags);
    const std::uint16_t status = status_of(flags, control);
    // The x87 loads nothing when an unmasked exception occurs, as a signaling NaN or a denormal
    // can cause. The value is then meaningless and only the status counts.
    const bool loaded = (status & ERROR_SUMMARY) == 0;
    count(name, STORED_KINDS[kind]);
    if (status != theirs.status || (loaded && (ours.significand != theirs.value.significand ||
                                               ours.sign_exponent != theirs.value.sign_exponent))) {
      ++failures;
      ADD_FAILURE() << name << " " << std::hex << bits << " control " << control << ": "
                    << hex(ours) << " status " << status << ", the x87's " << hex(theirs.value)
                    << " status " << theirs.status;
    }
  }
}

TEST(Float80AgainstX87, LoadDouble) { compare_load("load double", core::DOUBLE_LAYOUT, false, 8); }
TEST(Float80AgainstX87, LoadSingle) { compare_load("load single", core::SINGLE_LAYOUT, true, 9); }

// Storing narrows the value, so rounding, overflow and underflow occur here, unlike in a load. The
// control word therefore goes to the software function too, and as with the loads the flag and the
// layout must agree.
void compare_store(const char* name, const core::Layout& layout, bool single, std::uint64_t seed) {
  x87_ops::SavedControlWord saved;
  Operands operands(seed);
  const long n = 300'000 / SCALE;
  int failures = 0;
  for (long i = 0; i < n && failures < 10; ++i) {
    const Kind k = operands.kind();
    const Value a = operands.of(k);
    const std::uint16_t control = operands.control();
    const x87_ops::Outcome theirs =
        single ? x87_ops::store_single(a, control) : x87_ops::store_double(a, control);
    std::uint16_t flags = 0;
    const std::uint64_t ours = core::store(a, layout, control, flags);
    const std::uint16_t status = status_of(flags, control);
    // With an unmasked exception pending the destination keeps its old contents, so the bits are
    // compared only without one.
    const bool written = (status & ERROR_SUMMARY) == 0;
    count(name, KIND_NAMES[static_cast<int>(k)]);
    if (status != theirs.status || (written && ours != theirs.stored)) {
      ++failures;
      ADD_FAILURE() << name << " " << hex(a) << " control " << std::hex << control << ": " << ours
                    << " status " << status << ", the x87's " << theirs.stored << " status "
                    << theirs.status;
    }
  }
}

TEST(Float80AgainstX87, StoreDouble) {
  compare_store("store double", core::DOUBLE_LAYOUT, false, 10);
}
TEST(Float80AgainstX87, StoreSingle) {
  compare_store("store single", core::SINGLE_LAYOUT, true, 11);
}

// Whole numbers load exactly, as the x87's integer load does.
TEST(Float80AgainstX87, WholeNumbers) {
  std::mt19937_64 random(12);
  for (int i = 0; i < 100'000 / SCALE; ++i) {
    // The random shift gives numbers of every length from 64 bits down to 0 rather than almost
    // only huge ones.
    const std::uint64_t n = random() >> (random() % 64);
    // An extended significand has 64 bits, so every value of n converts without rounding and the
    // two results must be identical.
    const long double theirs = static_cast<long double>(n);
    const Value ours = core::from_integer(n, false);
    x87_ops::Memory m;
    static_assert(sizeof(long double) <= sizeof m);
    // Only the first ten bytes of a long double hold the value. The rest is padding with arbitrary
    // contents and must not enter the comparison.
    __builtin_memcpy(&m, &theirs, 10);
    count("whole number", "0 to 2^64");
    ASSERT_EQ(hex(ours), hex(x87_ops::value(m))) << n;
  }
}

}  // namespace
