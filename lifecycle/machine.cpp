// The routines written in machine instructions: the process entry's call of main, where a
// handed-over fault resumes, the SSE probe and the stack segment.
#include "lifecycle/machine.h"

#include <cstddef>

// The instructions in their x86-64 and i386 forms; the operands are the same.
#if defined(__x86_64__)
// Clear of the interrupted routine's red zone, the stack aligned, the entry taken up, and its
// number, address and the fault's frame passed on with the address as the return address.
#define TAKE_UP_FAULT          \
  "lea -128(%%rsp), %%rsp\n\t" \
  "and $-16, %%rsp\n\t"        \
  "call %P0\n\t"               \
  "mov %c2(%%rax), %%edi\n\t"  \
  "mov %c3(%%rax), %%rsi\n\t"  \
  "mov %%rbp, %%rdx\n\t"       \
  "push %%rsi\n\t"             \
  "jmp %P1"
// Clear of the red zone, aligned, no frame: the call of main.
#define CALL_MAIN              \
  "lea -128(%%rsp), %%rsp\n\t" \
  "and $-16, %%rsp\n\t"        \
  "xor %%ebp, %%ebp\n\t"       \
  "call *%0\n\t"               \
  "ud2"
#else
// The entry sees the stack as after an aligned call: 4 bytes more, then the arguments and the
// address as the return address.
#define TAKE_UP_FAULT   \
  "and $-16, %%esp\n\t" \
  "call %P0\n\t"        \
  "sub $4, %%esp\n\t"   \
  "push %%ebp\n\t"      \
  "push %c3(%%eax)\n\t" \
  "push %c2(%%eax)\n\t" \
  "push %c3(%%eax)\n\t" \
  "jmp %P1"
#define CALL_MAIN        \
  "and $-16, %%esp\n\t"  \
  "xor %%ebp, %%ebp\n\t" \
  "call *%0\n\t"         \
  "ud2"
#endif

namespace product {

// Runs with the registers as at the fault. The fault's frame pointer stays the frame, and
// HANDLEERRORADDRFRAME is entered as if the faulting instruction had called it: the fault's
// address stands as its return address.
[[gnu::naked]] void JUMPTOHANDLEERRORFRAME() {
  asm(TAKE_UP_FAULT
      :
      : "i"(take_up_fault), "i"(HANDLEERRORADDRFRAME), "i"(offsetof(HandedOverFault, number)),
        "i"(offsetof(HandedOverFault, address)));
}

// The filter comes first, so that every later fault reaches it. main is called with the frame
// pointer cleared, on a stack aligned as for any call: the frame record it keeps names no
// caller frame, and every backtrace ends with the return from main into this routine.
void EXE_ENTRY(const ENTRYINFORMATION& info) {
  entry_information = info;
  INSTALL_EXCEPTION_HANDLERS();
  start_stack_segment = stack_segment();
  asm volatile(CALL_MAIN : : "r"(info.MAIN) : "memory");
  __builtin_unreachable();
}

std::uint16_t stack_segment() {
  std::uint16_t ss;
  asm volatile("mov %%ss, %0" : "=r"(ss));
  return ss;
}

// SSE_PROBE_LENGTH is the length of this first instruction.
[[gnu::naked]] void sse_probe() {
  asm("orps %xmm0, %xmm0\n\t"
      "ret");
}

}  // namespace product
