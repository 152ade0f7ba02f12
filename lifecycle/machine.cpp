// The routines written in machine instructions, one form per processor: the process entry's call
// of main, where a handed-over fault resumes, the frame records of the report, and on x86 the SSE
// probe and the stack segment.
#include "lifecycle/machine.h"

#include <cstddef>

namespace product {

#if defined(__x86_64__) || defined(__i386__)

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

// Runs with the registers as at the fault. The fault's frame pointer stays the frame, and
// HANDLEERRORADDRFRAME is entered as if the faulting instruction had called it: the fault's
// address stands as its return address.
[[gnu::naked]] void JUMPTOHANDLEERRORFRAME() {
  asm(TAKE_UP_FAULT
      :
      : "i"(take_up_fault), "i"(HANDLEERRORADDRFRAME), "i"(offsetof(HandedOverFault, number)),
        "i"(offsetof(HandedOverFault, address)));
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

// A frame record holds the caller's frame pointer, then the return address.
void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }

void* GET_CALLER_ADDR(void* frame) { return frame ? static_cast<void**>(frame)[1] : nullptr; }

#else

// The other compilers know no naked routine, so JUMPTOHANDLEERRORFRAME is written whole in the
// assembler, under the names the compiler gives the routines (the same on every processor).
#define JUMP_SYMBOL "_ZN7product22JUMPTOHANDLEERRORFRAMEEv"
#define TAKE_UP_SYMBOL "_ZN7product13take_up_faultEv"
#define HANDLE_SYMBOL "_ZN7product20HANDLEERRORADDRFRAMEEiPvS0_"
#define ROUTINE_START \
  ".text\n.globl " JUMP_SYMBOL "\n.type " JUMP_SYMBOL ", %function\n" JUMP_SYMBOL ":\n"
#define ROUTINE_END ".size " JUMP_SYMBOL ", .-" JUMP_SYMBOL "\n"
// The forms below read the number at the record's start and the address one word after it.
static_assert(offsetof(HandedOverFault, number) == 0);
static_assert(offsetof(HandedOverFault, address) == sizeof(void*));

#if defined(__aarch64__)
// The entry taken up, then its number, address and the fault's frame record passed on, with the
// address in the link register as the return address. The stack is always aligned.
asm(ROUTINE_START "  bl " TAKE_UP_SYMBOL
                  "\n"
                  "  ldr x1, [x0, #8]\n"
                  "  ldr w0, [x0]\n"
                  "  mov x2, x29\n"
                  "  mov x30, x1\n"
                  "  b " HANDLE_SYMBOL "\n" ROUTINE_END);
// No caller frame in the record that main keeps.
#define CALL_MAIN    \
  "mov x29, xzr\n\t" \
  "blr %0\n\t"       \
  "brk #0"

void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }

void* GET_CALLER_ADDR(void* frame) { return frame ? static_cast<void**>(frame)[1] : nullptr; }

#elif defined(__arm__)
// In the ARM instruction set, on a stack aligned to 8 bytes as every call wants.
asm(".arm\n" ROUTINE_START
    "  mov r12, sp\n"
    "  bic r12, r12, #7\n"
    "  mov sp, r12\n"
    "  bl " TAKE_UP_SYMBOL
    "\n"
    "  ldr r1, [r0, #4]\n"
    "  ldr r0, [r0]\n"
    "  mov r2, fp\n"
    "  mov lr, r1\n"
    "  b " HANDLE_SYMBOL "\n" ROUTINE_END);
#define CALL_MAIN  \
  "mov fp, #0\n\t" \
  "blx %0\n\t"     \
  "udf #0"

// The frame pointer points at the saved return address, the caller's frame pointer lies below it.
void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[-1] : nullptr; }

void* GET_CALLER_ADDR(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }

#elif defined(__powerpc64__)
// A frame clear of the 288 bytes below the stack pointer that the interrupted routine may use;
// the fault's frame is the faulting routine's frame pointer r31, which the stack pointer was when
// its frame was made (the stack pointer itself may now be the reserve stack's).
asm(ROUTINE_START
    "  stdu 1, -320(1)\n"
    "  bl " TAKE_UP_SYMBOL
    "\n"
    "  nop\n"
    "  ld 4, 8(3)\n"
    "  lwa 3, 0(3)\n"
    "  mr 5, 31\n"
    "  mtlr 4\n"
    "  b " HANDLE_SYMBOL "\n" ROUTINE_END);
// A frame whose back chain is empty, for main to keep its return address in; main is entered at
// its global entry, which wants its own address in r12.
#define CALL_MAIN      \
  "mr 12, %0\n\t"      \
  "mtctr 12\n\t"       \
  "li 0, 0\n\t"        \
  "stdu 0, -32(1)\n\t" \
  "bctrl\n\t"          \
  "trap"

// The frame is the stack pointer, whose first word is the back chain to the caller's frame; a
// routine keeps its return address in its caller's frame, two words up.
constexpr int SAVED_RETURN_ADDRESS = 2;

void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }

void* GET_CALLER_ADDR(void* frame) {
  void** const caller = static_cast<void**>(GET_CALLER_FRAME(frame));
  return caller ? caller[SAVED_RETURN_ADDRESS] : nullptr;
}

#elif defined(__s390x__)
// A register save area with its back chain for the callee; the fault's frame is the back chain
// at the faulting routine's frame pointer r11 (the stack pointer may now be the reserve stack's).
asm(ROUTINE_START
    "  lgr %r1, %r15\n"
    "  aghi %r15, -160\n"
    "  stg %r1, 0(%r15)\n"
    "  brasl %r14, " TAKE_UP_SYMBOL
    "\n"
    "  lg %r3, 8(%r2)\n"
    "  lgf %r2, 0(%r2)\n"
    "  lg %r4, 0(%r11)\n"
    "  lgr %r14, %r3\n"
    "  jg " HANDLE_SYMBOL "\n" ROUTINE_END);
// A register save area whose back chain is empty, for main to keep its registers in.
#define CALL_MAIN                \
  "lgr %%r1, %0\n\t"             \
  "aghi %%r15, -160\n\t"         \
  "xc 0(8, %%r15), 0(%%r15)\n\t" \
  "basr %%r14, %%r1\n\t"         \
  ".short 0"

// The frame is the stack pointer at the routine's entry: its first word is the back chain to the
// caller's, and the routine saved its return register r14 in it, fourteen words up.
constexpr int SAVED_RETURN_REGISTER = 14;

void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }

void* GET_CALLER_ADDR(void* frame) {
  return frame ? static_cast<void**>(frame)[SAVED_RETURN_REGISTER] : nullptr;
}

#else
#error "the lifecycle is written for x86-64, i386, aarch64, ARM, ppc64 and s390x"
#endif

// No stack segment outside x86.
std::uint16_t stack_segment() { return 0; }

#endif

// The filter comes first, so that every later fault reaches it. main is called with no caller
// frame, on a stack aligned as for any call: the frame record it keeps names no caller frame,
// and every backtrace ends with the return from main into this routine.
void EXE_ENTRY(const ENTRYINFORMATION& info) {
  entry_information = info;
  INSTALL_EXCEPTION_HANDLERS();
  start_stack_segment = stack_segment();
  asm volatile(CALL_MAIN : : "r"(info.MAIN) : "memory");
  __builtin_unreachable();
}

}  // namespace product
