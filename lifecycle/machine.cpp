// The routines written in machine instructions: where a handed-over fault resumes, and the
// SSE probe.
#include "lifecycle/machine.h"

#include <cstddef>

namespace product {

// Runs with the registers as at the fault. The fault's frame pointer stays the frame, and
// HANDLEERRORADDRFRAME is entered as if the faulting instruction had called it: the fault's
// address stands as its return address.
[[gnu::naked]] void JUMPTOHANDLEERRORFRAME() {
#if defined(__x86_64__)
  asm("lea -128(%%rsp), %%rsp\n\t"  // clear of the interrupted routine's red zone
      "and $-16, %%rsp\n\t"
      "call %P0\n\t"
      "mov %c2(%%rax), %%edi\n\t"
      "mov %c3(%%rax), %%rsi\n\t"
      "mov %%rbp, %%rdx\n\t"
      "push %%rsi\n\t"
      "jmp %P1"
      :
      : "i"(take_up_fault), "i"(HANDLEERRORADDRFRAME), "i"(offsetof(HandedOverFault, number)),
        "i"(offsetof(HandedOverFault, address)));
#else
  asm("and $-16, %%esp\n\t"
      "call %P0\n\t"
      "sub $4, %%esp\n\t"  // so that the entry sees the stack as after an aligned call
      "push %%ebp\n\t"
      "push %c3(%%eax)\n\t"
      "push %c2(%%eax)\n\t"
      "push %c3(%%eax)\n\t"
      "jmp %P1"
      :
      : "i"(take_up_fault), "i"(HANDLEERRORADDRFRAME), "i"(offsetof(HandedOverFault, number)),
        "i"(offsetof(HandedOverFault, address)));
#endif
}

// SSE_PROBE_LENGTH is the length of this first instruction.
[[gnu::naked]] void sse_probe() {
  asm("orps %xmm0, %xmm0\n\t"
      "ret");
}

}  // namespace product
