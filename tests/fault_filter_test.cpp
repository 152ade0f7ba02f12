// The fault filter on synthesized exception records: the run-time error and the reset of every
// exception code, the two dismissed faults, and the faults it passes on.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>

#include "lifecycle/lifecycle.h"

namespace {

using namespace product;

// The fixture stores this same selector in start_stack_segment, so a Fault built with the default
// ss counts as raised on the program's own stack. A test that wants a foreign stack has to pass
// another value.
constexpr std::uint16_t kStack = 0x2B;
// This address is never executed or read. It only has to differ from the addresses the filter may
// write into Eip, so that a changed Eip can be told from an untouched one.
constexpr DWORD_PTR kFaultAt = 0x401000;
// The twelve bytes not listed are zero. The array is a full 16 bytes long because the filter may
// look at that many from the fault address.
const std::uint8_t kPlainCode[16] = {0x90, 0x90, 0x90, 0x90};  // no prefetch

struct Fault {
  EXCEPTION_RECORD record;
  CONTEXT context;
  // The pointers lead to this object's own members, so a Fault must be used where it was built: a
  // copy would still point into the original.
  EXCEPTION_POINTERS pointers{&record, &context};

  // The instruction bytes are found through the record's address, while Eip holds the unrelated
  // kFaultAt. A test can thus supply any bytes and still check what happened to Eip.
  Fault(DWORD code, const void* address, DWORD ss = kStack)
      : record{code, const_cast<void*>(address)}, context{0, kFaultAt, ss} {}
  LONG filter() { return SYSWIN32_I386_EXCEPTION_HANDLER(&pointers); }
};

class FaultFilter : public ::testing::Test {
 protected:
  // The filter works on globals that outlive a test, so each test starts with an empty error
  // stack. SSE support is set again because the probe test makes the filter clear it.
  void SetUp() override {
    start_stack_segment = kStack;
    EXCEPTLEVEL = 0;
#if defined(__x86_64__) || defined(__i386__)
    HAS_SSE_SUPPORT = true;
#endif
  }
};

TEST_F(FaultFilter, EveryExceptionCodeBecomesItsRunTimeError) {
  struct Row {
    const char* what;
    DWORD code;
    std::int32_t error;
    bool reset;
  };
  const Row rows[] = {
      {"access violation", 0xC0000005, 216, true},
      {"illegal instruction", 0xC000001D, 216, true},
      {"array bounds exceeded", 0xC000008C, 201, false},
      {"denormal operand", 0xC000008D, 206, true},
      {"float division by zero", 0xC000008E, 200, true},
      {"inexact result", 0xC000008F, 207, true},
      {"invalid operation", 0xC0000090, 207, true},
      {"float overflow", 0xC0000091, 205, true},
      {"x87 stack check", 0xC0000092, 207, true},
      {"float underflow", 0xC0000093, 206, true},
      {"integer division by zero", 0xC0000094, 200, true},
      {"integer overflow", 0xC0000095, 215, false},
      {"privileged instruction", 0xC0000096, 218, false},
      {"stack overflow", 0xC00000FD, 202, false},
      {"control-C exit", 0xC000013A, 217, true},
      {"another error code", 0xC0000001, 217, true},
      {"the highest code", 0xFFFFFFFF, 217, true},
      {"breakpoint, a code below the error codes", 0x80000003, 255, true},
      {"single step", 0x80000004, 255, true},
      {"code 0", 0, 255, true},
  };
  for (const Row& row : rows) {
    // Starting each row at level 0 puts its entry in slot 0. Without this the 20 rows would fill
    // the 16 slots and the seventeenth would be refused.
    EXCEPTLEVEL = 0;
    Fault f(row.code, kPlainCode);
    EXPECT_EQ(f.filter(), -1) << row.what;
    // This one is an ASSERT because the lines below read slot 0, which would still hold the
    // previous row's values if nothing had been pushed.
    ASSERT_EQ(EXCEPTLEVEL, 1) << row.what;
    EXPECT_EQ(EXCEPTERROR[0], row.error) << row.what;
    EXPECT_EQ(RESETFPU[0], row.reset) << row.what;
    EXPECT_EQ(EXCEPTEIP[0], reinterpret_cast<void*>(kFaultAt)) << row.what;
    // Returning -1 resumes execution, so the changed Eip is what leads the program into its error
    // handling. The original address survives only in EXCEPTEIP.
    EXPECT_EQ(f.context.Eip, reinterpret_cast<DWORD_PTR>(&JUMPTOHANDLEERRORFRAME)) << row.what;
    EXPECT_EQ(f.record.ExceptionCode, 0u) << row.what;
  }
}

TEST_F(FaultFilter, HandedOverFaultsStackUpTo16) {
  for (int level = 0; level < 16; ++level) {
    // Alternating two codes gives neighbouring slots different errors: level 14 is even and holds
    // 216, level 15 is odd and holds 205. A filter that overwrote one slot would be noticed.
    Fault f(level % 2 ? 0xC0000091 : 0xC0000005, kPlainCode);
    ASSERT_EQ(f.filter(), -1) << level;
  }
  EXPECT_EQ(EXCEPTLEVEL, 16);
  EXPECT_EQ(EXCEPTERROR[15], 205);
  EXPECT_EQ(EXCEPTERROR[14], 216);
  Fault seventeenth(0xC0000091, kPlainCode);
  EXPECT_EQ(seventeenth.filter(), 0) << "left to the platform";
  EXPECT_EQ(EXCEPTLEVEL, 16);
  EXPECT_EQ(seventeenth.context.Eip, kFaultAt);
  EXPECT_EQ(seventeenth.record.ExceptionCode, 0xC0000091u);
}

TEST_F(FaultFilter, FaultOnAnotherStackSegmentIsPassedOnUntouched) {
  Fault f(0xC0000091, kPlainCode, kStack + 8);
  EXPECT_EQ(f.filter(), 0);
  EXPECT_EQ(EXCEPTLEVEL, 0);
  EXPECT_EQ(f.context.Eip, kFaultAt);
  EXPECT_EQ(f.record.ExceptionCode, 0xC0000091u);
}

#if defined(__x86_64__) || defined(__i386__)
// On i386 0x41 is inc ecx, an instruction of its own, not a prefix.
constexpr bool REX_IS_PREFIX = sizeof(void*) == 8;

TEST_F(FaultFilter, AccessViolationOfAPrefetchIsDismissed) {
  struct Row {
    const char* what;
    std::uint8_t code[16];
    bool dismissed;
  };
  const Row rows[] = {
      {"prefetch", {0x0F, 0x18, 0x08}, true},
      {"prefetchw", {0x0F, 0x0D, 0x08}, true},
      {"after an operand-size prefix", {0x66, 0x0F, 0x18, 0x08}, true},
      {"after a segment prefix and a REX prefix", {0x64, 0x41, 0x0F, 0x18, 0x08}, REX_IS_PREFIX},
      {"another two-byte opcode", {0x0F, 0x19, 0x08}, false},
      {"a one-byte load", {0x8B, 0x07}, false},
      // At the edge of the bytes read: prefixes up to the last two, or the escape byte last.
      {"after 14 prefixes",
       {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x0F,
        0x18},
       true},
      {"the escape byte after 15 prefixes",
       {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
        0x0F},
       false},
      {"prefixes alone",
       {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
        0x66},
       false},
  };
  for (const Row& row : rows) {
    Fault f(0xC0000005, row.code);
    EXPECT_EQ(f.filter(), -1) << row.what;
    // A dismissed fault also returns -1, but with Eip unchanged and nothing pushed, so the program
    // simply resumes at the same instruction.
    EXPECT_EQ(EXCEPTLEVEL, row.dismissed ? 0 : 1) << row.what;
    EXPECT_EQ(f.context.Eip,
              row.dismissed ? kFaultAt : reinterpret_cast<DWORD_PTR>(&JUMPTOHANDLEERRORFRAME))
        << row.what;
    EXPECT_EQ(f.record.ExceptionCode, 0u) << row.what;
    // This also runs after the last row, so the illegal instruction below lands in slot 0, where
    // its error is checked.
    EXCEPTLEVEL = 0;
  }
  Fault prefetch_as_another_fault(0xC000001D, rows[0].code);
  EXPECT_EQ(prefetch_as_another_fault.filter(), -1);
  EXPECT_EQ(EXCEPTERROR[0], 216) << "only an access violation is dismissed";
}

#else
// The prefetch instructions that may fault are x86's: elsewhere their bytes are no exception.
TEST_F(FaultFilter, AccessViolationIsNeverDismissed) {
  const std::uint8_t prefetch[] = {0x0F, 0x18, 0x08};
  Fault f(0xC0000005, prefetch);
  EXPECT_EQ(f.filter(), -1);
  EXPECT_EQ(EXCEPTLEVEL, 1);
  EXPECT_EQ(EXCEPTERROR[0], 216);
  EXPECT_EQ(f.context.Eip, reinterpret_cast<DWORD_PTR>(&JUMPTOHANDLEERRORFRAME));
}
#endif

TEST_F(FaultFilter, UnreadableFaultAddressIsAnAccessViolation) {
  // The page is mapped but unreadable, so the filter's own look at the instruction bytes would
  // fault. It must get past that and still report the original violation.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  Fault f(0xC0000005, page);
  EXPECT_EQ(f.filter(), -1);
  EXPECT_EQ(EXCEPTLEVEL, 1);
  EXPECT_EQ(EXCEPTERROR[0], 216);
  munmap(page, 4096);
}

#if defined(__x86_64__) || defined(__i386__)
TEST_F(FaultFilter, IllegalInstructionOfTheSseProbeMarksSseUnusable) {
  Fault f(0xC000001D, reinterpret_cast<void*>(&sse_probe));
  // Here Eip must point at the probe too, since the filter is expected to move it 3 bytes on from
  // there, past the probing instruction.
  f.context.Eip = reinterpret_cast<DWORD_PTR>(&sse_probe);
  EXPECT_EQ(f.filter(), -1);
  EXPECT_FALSE(HAS_SSE_SUPPORT);
  EXPECT_EQ(EXCEPTLEVEL, 0);
  EXPECT_EQ(f.context.Eip, reinterpret_cast<DWORD_PTR>(&sse_probe) + 3) << "after the probe";
  EXPECT_EQ(f.record.ExceptionCode, 0u);

  // Support is switched back on so that the second fault can show that an illegal instruction
  // outside the probe leaves it alone and becomes an ordinary error 216.
  HAS_SSE_SUPPORT = true;
  Fault elsewhere(0xC000001D, kPlainCode);
  EXPECT_EQ(elsewhere.filter(), -1);
  EXPECT_TRUE(HAS_SSE_SUPPORT);
  EXPECT_EQ(EXCEPTERROR[0], 216);
}
#endif

}  // namespace
