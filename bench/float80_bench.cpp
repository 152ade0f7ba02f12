// The software 80-bit unit against the x87 it stands in for: each operation the system uses, on
// the same ordinary operands, under the system's control word with the exceptions masked. "core"
// is the software unit's arithmetic alone; "unit" the system's value type with its state, which
// is the software unit in a build that forces it (build-soft) and the x87 otherwise.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>

#include "float80/float80.h"
#include "float80/operations.h"
#include "float80/x87.h"

namespace {

namespace core = float80::core;
using core::Value;

constexpr std::uint16_t CONTROL = 0x133F;
// The index wrap relies on this: `(i + 1) & (OPERANDS - 1)` takes 255 to 256 & 255 = 0, with no
// division inside the timed loops.
constexpr std::size_t OPERANDS = 256;  // a power of two

// Values between 2^-64 and 2^64, as stored fields and as long double.
struct Operands {
  std::array<Value, OPERANDS> soft;
  std::array<long double, OPERANDS> hard;
  std::array<double, OPERANDS> doubles;
  Operands() {
    std::mt19937_64 random(80);
    for (std::size_t i = 0; i < OPERANDS; ++i) {
      // Setting the integer bit makes each significand normalized, and the exponent field runs
      // from BIAS - 64 to BIAS + 63 with the sign bit clear, so no operand is zero, negative,
      // infinite or a NaN. The braces also fix the order of the two draws, significand first.
      soft[i] = {random() | core::INTEGER_BIT,
                 static_cast<std::uint16_t>(core::BIAS - 64 + random() % 128)};
      hard[i] = 0;
      // The x87 format is copied in two parts, eight bytes of significand and then sign and
      // exponent at offset 8, so `hard[i]` has exactly the bits of `soft[i]`.
      std::memcpy(&hard[i], &soft[i].significand, 8);
      std::memcpy(reinterpret_cast<char*>(&hard[i]) + 8, &soft[i].sign_exponent, 2);
      // Rounds to the 53 bits of a double; the exponent range is far inside a double's, so nothing
      // overflows or becomes subnormal.
      doubles[i] = static_cast<double>(hard[i]);
    }
  }
};
const Operands operands;

// Constructed for its effect: it must exist before the arithmetic it governs. Nothing is restored
// on destruction, so the control words stay set afterwards.
struct Hardware {
  Hardware() {
    x87::set_control_word(CONTROL);
    float80::set_control_word(CONTROL);
  }
};

using float80::Extended;

template <typename Op>
void unit(benchmark::State& state, Op op) {
  const Hardware control;
  std::array<Extended, OPERANDS> values;
  // Converted ahead of the timed loop, so the cost of making an Extended is not measured.
  for (std::size_t i = 0; i < OPERANDS; ++i)
    values[i] = float80::from_stored(float80::stored(operands.hard[i]));
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = op(values[i], values[(i + 1) & (OPERANDS - 1)], operands.doubles[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (OPERANDS - 1);
  }
}

template <typename Op>
void software(benchmark::State& state, Op op) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Cleared for each operation so that flags raised by one do not carry into the next; passing
    // it to DoNotOptimize keeps the flag work from being discarded.
    std::uint16_t flags = 0;
    auto r =
        op(operands.soft[i], operands.soft[(i + 1) & (OPERANDS - 1)], operands.doubles[i], flags);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(flags);
    i = (i + 1) & (OPERANDS - 1);
  }
}

template <typename Op>
void hardware(benchmark::State& state, Op op) {
  const Hardware unit;
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = op(operands.hard[i], operands.hard[(i + 1) & (OPERANDS - 1)], operands.doubles[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (OPERANDS - 1);
  }
}

// `soft_op` and `hard_op` are expressions over the lambda parameters a, b, d and f, so those names
// are part of the macro's contract. `hard_op` is pasted twice and must compile for both long
// double and Extended. The void casts quiet unused-parameter warnings, as in the conversions,
// which take one operand.
#define PAIR(name, soft_op, hard_op)                               \
  void BM_software_##name(benchmark::State& s) {                   \
    software(s, [](Value a, Value b, double d, std::uint16_t& f) { \
      (void)a, (void)b, (void)d;                                   \
      return soft_op;                                              \
    });                                                            \
  }                                                                \
  void BM_x87_##name(benchmark::State& s) {                        \
    hardware(s, [](long double a, long double b, double d) {       \
      (void)a, (void)b, (void)d;                                   \
      return hard_op;                                              \
    });                                                            \
  }                                                                \
  void BM_unit_##name(benchmark::State& s) {                       \
    unit(s, [](Extended a, Extended b, double d) {                 \
      (void)a, (void)b, (void)d;                                   \
      return hard_op;                                              \
    });                                                            \
  }                                                                \
  BENCHMARK(BM_software_##name);                                   \
  BENCHMARK(BM_unit_##name);                                       \
  BENCHMARK(BM_x87_##name);

// Both sides of a pair should yield comparable results: compare reduces the software order to a
// bool to match `a < b`, and `decltype(a)` in load_double converts to whichever type the lambda
// has.
PAIR(multiply, core::multiply(a, b, CONTROL, f), a* b)
PAIR(divide, core::divide(a, b, CONTROL, f), a / b)
PAIR(add, core::add(a, b, false, CONTROL, f), a + b)
PAIR(compare, core::compare(a, b, true, f) == core::Order::less, a < b)
PAIR(load_double, core::load(std::bit_cast<std::uint64_t>(d), core::DOUBLE_LAYOUT, f),
     static_cast<decltype(a)>(d))
PAIR(store_double, core::store(a, core::DOUBLE_LAYOUT, CONTROL, f), static_cast<double>(a))

}  // namespace

BENCHMARK_MAIN();
