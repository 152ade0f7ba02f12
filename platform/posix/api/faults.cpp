// Faults: SetUnhandledExceptionFilter over signal handlers, and the process reading its own
// memory without faulting.
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/api/instructions.h"
#include "platform/posix/api/machine_context.h"
#include "platform/posix/os/os.h"

namespace {

constexpr int FAULT_SIGNALS[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};

// The handler runs on a stack of its own, so that a stack overflow can still be reported; a
// thread resumed after its stack overflowed goes on on the reserve stack, as it has no room left.
constexpr std::size_t SIGNAL_STACK_SIZE = 64 * 1024;
alignas(16) unsigned char signal_stack[SIGNAL_STACK_SIZE];
alignas(16) unsigned char reserve_stack[SIGNAL_STACK_SIZE];

LPTOP_LEVEL_EXCEPTION_FILTER current_filter = nullptr;
bool handlers_installed = false;

// An access to unmapped or protected memory this close to the stack pointer is the stack running
// into its guard: above it by one large frame, below it by one too (ppc64 and s390x store the
// back chain at the new stack pointer before they move to it), and below the frames there were
// when the handlers were installed. The guard of a stack that qemu-user or a thread library maps
// is a protected page, and other mappings may lie just above such a stack.
constexpr std::uintptr_t GUARD_BELOW_STACK_POINTER = 1024 * 1024;
constexpr std::uintptr_t GUARD_ABOVE_STACK_POINTER = 1024 * 1024;
std::uintptr_t installed_stack_pointer;

#if defined(__x86_64__) || defined(__i386__)
#define PRODUCT_X86 1
// The x87 status word's exception flags, stack fault, summary and busy bits.
constexpr unsigned short X87_EXCEPTION_STATE = 0x80FF;
// The flag that makes the processor trap after each instruction.
constexpr greg_t TRAP_FLAG = 0x100;
constexpr greg_t SEGMENT_BITS = 0xFFFF;
#if defined(__x86_64__)
// The kernel saved the stack segment in the machine context.
constexpr unsigned long CONTEXT_HAS_SS = 0x2;
constexpr int SS_SHIFT = 48;
#endif
#endif

const HANDLE CURRENT_PROCESS = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// The stack segment when the handlers were installed, for a kernel that saves none: a thread's
// stack segment never changes. Other processors have none, and 0 stands for it.
DWORD installed_stack_segment;

DWORD current_stack_segment() {
#if PRODUCT_X86
  std::uint16_t ss;
  asm("mov %%ss, %0" : "=r"(ss));
  return ss;
#else
  return 0;
#endif
}

DWORD stack_segment(const ucontext_t& uc) {
#if defined(__x86_64__)
  const greg_t* r = uc.uc_mcontext.gregs;
  if (uc.uc_flags & CONTEXT_HAS_SS)
    return static_cast<DWORD>((r[REG_CSGSFS] >> SS_SHIFT) & SEGMENT_BITS);
#elif defined(__i386__)
  return static_cast<DWORD>(uc.uc_mcontext.gregs[REG_SS] & SEGMENT_BITS);
#else
  (void)uc;
#endif
  return installed_stack_segment;
}

DWORD float_code(int si_code) {
  switch (si_code) {
    case FPE_INTDIV: return STATUS_INTEGER_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return STATUS_INTEGER_OVERFLOW;
    case FPE_FLTDIV: return STATUS_FLOAT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return STATUS_FLOAT_OVERFLOW;
    case FPE_FLTUND: return STATUS_FLOAT_UNDERFLOW;
    case FPE_FLTRES: return STATUS_FLOAT_INEXACT_RESULT;
    default: return STATUS_FLOAT_INVALID_OPERATION;
  }
}

// A breakpoint instruction comes with TRAP_BRKPT (x86's int3 with SI_KERNEL, its int1 with
// TRAP_BRKPT); the others are single steps and the debug registers' breakpoints. The address
// stays the kernel's: after the instruction on x86, where int3 has a two-byte form too, so a step
// back could land inside it; at the instruction elsewhere.
DWORD trap_code(int si_code) {
#if PRODUCT_X86
  if (si_code == SI_KERNEL) return STATUS_BREAKPOINT;
#endif
  return si_code == TRAP_BRKPT ? STATUS_BREAKPOINT : STATUS_SINGLE_STEP;
}

bool near_stack_pointer(std::uintptr_t address, std::uintptr_t sp) {
  return address + GUARD_BELOW_STACK_POINTER >= sp && address < sp + GUARD_ABOVE_STACK_POINTER &&
         address < installed_stack_pointer;
}

#if PRODUCT_X86
// The instruction at address is a privileged one; unreadable bytes are none.
bool privileged_at(std::uintptr_t address) {
  std::uint8_t code[INSTRUCTION_BYTES];
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), code,
                           sizeof code, nullptr) &&
         is_privileged_instruction(code);
}
#endif

// On x86 a general protection fault comes with SI_KERNEL and no address: a privileged
// instruction, or an access such as one to a non-canonical address. The other processors raise
// SIGILL for a privileged instruction.
DWORD segmentation_code(const siginfo_t& info, const ucontext_t& uc) {
#if PRODUCT_X86
  if (info.si_code == SI_KERNEL && privileged_at(machine::instruction_pointer(uc)))
    return STATUS_PRIVILEGED_INSTRUCTION;
#endif
  const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
  const std::uintptr_t sp = machine::stack_pointer(uc);
  const bool guard = info.si_code == SEGV_MAPERR || info.si_code == SEGV_ACCERR;
  if (guard && near_stack_pointer(address, sp)) return STATUS_STACK_OVERFLOW;
  return STATUS_ACCESS_VIOLATION;
}

DWORD exception_code(int signal, const siginfo_t& info, const ucontext_t& uc) {
  switch (signal) {
    case SIGFPE: return float_code(info.si_code);
    case SIGILL:
      return info.si_code == ILL_PRVOPC ? STATUS_PRIVILEGED_INSTRUCTION
                                        : STATUS_ILLEGAL_INSTRUCTION;
    case SIGSEGV: return segmentation_code(info, uc);
    case SIGTRAP: return trap_code(info.si_code);
    default: return STATUS_ACCESS_VIOLATION;  // SIGBUS
  }
}

CONTEXT context_of(const ucontext_t& uc) {
  return {machine::frame_register(uc), machine::instruction_pointer(uc), stack_segment(uc)};
}

// Resumes at the instruction the filter chose. On x86 the x87 exception that may have raised the
// fault is cleared first, or it would fire again at the next x87 instruction; so is the trap
// flag after a single step, or the thread would step on.
void resume(ucontext_t& uc, const CONTEXT& context, DWORD code) {
  machine::set_instruction_pointer(uc, context.Eip);
#if defined(__x86_64__)
  if (uc.uc_mcontext.fpregs) uc.uc_mcontext.fpregs->swd &= ~X87_EXCEPTION_STATE;
#elif defined(__i386__)
  if (uc.uc_mcontext.fpregs) uc.uc_mcontext.fpregs->sw &= ~X87_EXCEPTION_STATE;
#endif
#if PRODUCT_X86
  if (code == STATUS_SINGLE_STEP) uc.uc_mcontext.gregs[REG_EFL] &= ~TRAP_FLAG;
#endif
  if (code == STATUS_STACK_OVERFLOW)
    machine::set_stack_pointer(uc,
                               reinterpret_cast<std::uintptr_t>(reserve_stack + SIGNAL_STACK_SIZE));
}

// The default action ends the process, once the fault is raised again, with the terminal given
// back first.
void pass_on(int signal) {
  if (posix_before_signal_end) posix_before_signal_end();
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  posix_calls.sigaction(signal, &default_action, nullptr);
  posix_calls.raise(signal);
}

// A fault signal that a process sent (kill, tkill, sigqueue: a code of 0 or below) is no fault
// of this one: it takes its default course without the filter. Code resumed after the filter
// finds errno as it left it.
void on_fault(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (info->si_code <= 0) {
    pass_on(signal);
    return;
  }
  auto& uc = *static_cast<ucontext_t*>(context);
  const DWORD code = exception_code(signal, *info, uc);
  EXCEPTION_RECORD record = {code, reinterpret_cast<PVOID>(machine::instruction_pointer(uc))};
  CONTEXT machine = context_of(uc);
  EXCEPTION_POINTERS pointers = {&record, &machine};
  if (current_filter && current_filter(&pointers) == EXCEPTION_CONTINUE_EXECUTION)
    resume(uc, machine, code);
  else
    pass_on(signal);
  errno = saved_errno;
}

void install_handlers() {
  installed_stack_segment = current_stack_segment();
  installed_stack_pointer = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  stack_t alternate{};
  alternate.ss_sp = signal_stack;
  alternate.ss_size = SIGNAL_STACK_SIZE;
  posix_calls.sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : FAULT_SIGNALS) posix_calls.sigaction(s, &action, nullptr);
  handlers_installed = true;
}

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  const LPTOP_LEVEL_EXCEPTION_FILTER previous = current_filter;
  current_filter = filter;
  // Without a filter the handlers pass every fault on to its default action, which is what
  // taking them out would give; they stay, so that the way out makes no system call for it.
  if (filter && !handlers_installed) install_handlers();
  return previous;
}

HANDLE GetCurrentProcess() { return CURRENT_PROCESS; }

// The kernel copies the bytes, so an unreadable address gives an error instead of a fault.
BOOL ReadProcessMemory(HANDLE process, LPCVOID address, LPVOID buffer, SIZE_T size, SIZE_T* read) {
  if (read) *read = 0;
  if (process != CURRENT_PROCESS) {
    posix_set_last_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const iovec local = {buffer, size};
  const iovec remote = {const_cast<void*>(address), size};
  const ssize_t n = posix_calls.process_vm_readv(posix_calls.getpid(), &local, 1, &remote, 1, 0);
  if (read && n > 0) *read = static_cast<SIZE_T>(n);
  if (n == static_cast<ssize_t>(size)) return TRUE;
  posix_set_last_error(ERROR_PARTIAL_COPY);
  return FALSE;
}
