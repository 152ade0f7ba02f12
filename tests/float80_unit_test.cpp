// The software unit's state as the system sees it: flags that gather, and an unmasked exception
// that stays pending until the next operation, which hands it to the hook with its code and a
// frame whose caller is the routine that did that next operation.
#include <gtest/gtest.h>

#include <csetjmp>

#include "float80/float80.h"

namespace {

using float80::Extended;

constexpr std::uint16_t SYSTEM_CONTROL_WORD = 0x1332;

struct Delivery {
  DWORD code = 0;
  void* caller_frame = nullptr;
  int count = 0;
};
Delivery delivered;
std::jmp_buf back;

void record(DWORD code, void* frame) {
  delivered.code = code;
  delivered.caller_frame = static_cast<void**>(frame)[0];
  ++delivered.count;
  std::longjmp(back, 1);
}

class Unit : public ::testing::Test {
 protected:
  void SetUp() override {
    delivered = {};
    float80::set_exception_hook(record);
    float80::set_control_word(SYSTEM_CONTROL_WORD);
    float80::clear_exceptions();
  }
  void TearDown() override {
    float80::clear_exceptions();
    float80::set_exception_hook(nullptr);
  }
};

volatile double huge = 1e300, tiny = 1e-300, zero = 0, one = 1;

// Each routine raises its exception with one operation and does one more, which delivers it.
using Raising = void* (*)();
[[gnu::noinline]] void* overflowing_product() {
  const Extended product = Extended(huge) * Extended(huge);
  volatile double stored = static_cast<double>(product);  // 1e600 leaves the double range
  stored = static_cast<double>(product);                  // delivered here
  (void)stored;
  return __builtin_frame_address(0);
}
[[gnu::noinline]] void* division_by_zero() {
  const Extended quotient = Extended(one) / Extended(zero);
  volatile bool seen = quotient == Extended(0);
  (void)seen;
  return __builtin_frame_address(0);
}
[[gnu::noinline]] void* invalid_operation() {
  const Extended quotient = Extended(zero) / Extended(zero);
  float80::wait();
  (void)quotient;
  return __builtin_frame_address(0);
}
// Loading a control word is an operation too: it delivers what is pending before it loads.
[[gnu::noinline]] void* control_word_loaded() {
  const Extended quotient = Extended(one) / Extended(zero);
  float80::set_control_word(SYSTEM_CONTROL_WORD);
  (void)quotient;
  return __builtin_frame_address(0);
}
[[gnu::noinline]] void* unnormal_tested() {
  float80::compare_with_zero(float80::from_stored({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}));
  float80::wait();
  return __builtin_frame_address(0);
}

TEST_F(Unit, UnmaskedExceptionsAreDeliveredAtTheNextOperationInTheirRoutine) {
  struct Case {
    const char* what;
    Raising routine;
    DWORD code;
  };
  const Case cases[] = {
      {"overflow of a store", overflowing_product, STATUS_FLOAT_OVERFLOW},
      {"division by zero", division_by_zero, STATUS_FLOAT_DIVIDE_BY_ZERO},
      {"zero by zero", invalid_operation, STATUS_FLOAT_INVALID_OPERATION},
      {"unnormal compared", unnormal_tested, STATUS_FLOAT_INVALID_OPERATION},
      {"control word loaded", control_word_loaded, STATUS_FLOAT_DIVIDE_BY_ZERO},
  };
  for (const Case& c : cases) {
    SetUp();
    // The routine's frame, when it returns: it does not return once the fault is delivered.
    void* returned = nullptr;
    if (setjmp(back) == 0) returned = c.routine();
    EXPECT_EQ(returned, nullptr) << c.what << ": the second operation delivered the exception";
    EXPECT_EQ(delivered.count, 1) << c.what;
    EXPECT_EQ(delivered.code, c.code) << c.what;
    EXPECT_EQ(float80::status_word() & 0x80, 0) << c.what << ": nothing is pending after it";
  }
}

TEST_F(Unit, TheFrameHandedOverIsTheCallingRoutines) {
  void* frame = nullptr;
  if (setjmp(back) == 0) {
    frame = __builtin_frame_address(0);
    const Extended quotient = Extended(one) / Extended(zero);
    float80::wait();
    (void)quotient;
  }
  ASSERT_EQ(delivered.count, 1);
  EXPECT_EQ(delivered.caller_frame, frame);
}

TEST_F(Unit, MaskedExceptionsOnlyGatherFlags) {
  float80::set_control_word(SYSTEM_CONTROL_WORD | float80::EXCEPTION_MASKS);
  const Extended product = Extended(huge) * Extended(huge);
  EXPECT_EQ(float80::status_word() & float80::EXCEPTION_MASKS, float80::EXC_PRECISION)
      << "rounded, not overflowed: the 80-bit range holds 1e600";
  volatile double stored = static_cast<double>(product);
  (void)stored;
  const Extended small = Extended(tiny) * Extended(tiny);
  stored = static_cast<double>(small);
  EXPECT_EQ(float80::status_word() & float80::EXCEPTION_MASKS,
            float80::EXC_PRECISION | float80::EXC_OVERFLOW | float80::EXC_UNDERFLOW);
  EXPECT_EQ(delivered.count, 0);
  float80::clear_exceptions();
  EXPECT_EQ(float80::status_word() & float80::EXCEPTION_MASKS, 0);
}

TEST_F(Unit, UnmaskingARaisedFlagLeavesItPending) {
  float80::set_control_word(SYSTEM_CONTROL_WORD | float80::EXCEPTION_MASKS);
  const Extended quotient = Extended(one) / Extended(zero);
  (void)quotient;
  EXPECT_EQ(delivered.count, 0);
  float80::set_control_word(SYSTEM_CONTROL_WORD);
  if (setjmp(back) == 0) float80::wait();
  EXPECT_EQ(delivered.count, 1);
  EXPECT_EQ(delivered.code, STATUS_FLOAT_DIVIDE_BY_ZERO);
}

TEST_F(Unit, ClearingTheFlagsDiscardsAPendingException) {
  const Extended quotient = Extended(one) / Extended(zero);
  (void)quotient;
  float80::clear_exceptions();
  if (setjmp(back) == 0) float80::wait();
  EXPECT_EQ(delivered.count, 0);
}

TEST_F(Unit, TheControlWordsPrecisionAndRoundingApply) {
  struct Case {
    std::uint16_t control;
    double expected;
  };
  // 1 + 2^-30 at 24 bits is 1 (nearest or down) or the next value up (1 + 2^-23).
  const double above = 1 + 0x1p-30;
  const Case cases[] = {{0x107F, 1.0}, {0x147F, 1.0}, {0x187F, 1 + 0x1p-23}, {0x137F, above}};
  for (const Case& c : cases) {
    float80::set_control_word(c.control);
    const Extended sum = Extended(one) + Extended(0x1p-30);
    float80::set_control_word(SYSTEM_CONTROL_WORD | float80::EXCEPTION_MASKS);
    EXPECT_EQ(static_cast<double>(sum), c.expected) << std::hex << c.control;
  }
}

}  // namespace
