// The floating-point environment: the 80-bit unit's control word, the SSE control register where
// SSE is usable, and the processor probe that decides it.
#include <cpuid.h>

#include "float80/float80.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/sse.h"

namespace product {

// Invalid operation, division by zero and overflow trap; 64-bit significands, to nearest.
const std::uint16_t DEFAULT8087CW = 0x1332;
// The same choices in the SSE layout.
const std::uint32_t MXCSR = 0x1900;
bool HAS_SSE_SUPPORT = false;

namespace {
constexpr unsigned CPUID_FEATURES = 1;
constexpr unsigned CPUID_EDX_SSE = 1u << 25;
}  // namespace

void SYSINITFPU() {
  float80::set_control_word(DEFAULT8087CW);
  float80::wait();
  if (HAS_SSE_SUPPORT) sse::set_mxcsr(MXCSR);
}

// A pending exception is discarded, not delivered.
void SYSRESETFPU() {
  float80::clear_exceptions();
  float80::wait();
}

// The processor must report SSE and the system must have enabled it: the probe's instruction
// faults otherwise, and the fault filter then clears HAS_SSE_SUPPORT and resumes after it.
void CPUCODEINIT() {
  unsigned eax, ebx, ecx, edx;
  HAS_SSE_SUPPORT = __get_cpuid(CPUID_FEATURES, &eax, &ebx, &ecx, &edx) && (edx & CPUID_EDX_SSE);
  if (HAS_SSE_SUPPORT) sse_probe();
  SYSRESETFPU();
  SYSINITFPU();
}

}  // namespace product
