// Faults: SetUnhandledExceptionFilter over signal handlers, and the process reading its own
// memory without faulting.
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/api/instructions.h"
#include "platform/posix/os/os.h"

#if !defined(__x86_64__)
#error "the POSIX layer reads the machine context of x86-64"
#endif

namespace {

constexpr int FAULT_SIGNALS[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};

// The handler runs on a stack of its own, so that a stack overflow can still be reported; a
// thread resumed after its stack overflowed goes on on the reserve stack, as it has no room left.
constexpr std::size_t SIGNAL_STACK_SIZE = 64 * 1024;
alignas(16) unsigned char signal_stack[SIGNAL_STACK_SIZE];
alignas(16) unsigned char reserve_stack[SIGNAL_STACK_SIZE];

LPTOP_LEVEL_EXCEPTION_FILTER current_filter = nullptr;
bool handlers_installed = false;

// An access to unmapped memory this close to the stack pointer is the stack running into its
// guard: below it by a red zone and a probe, above it by one large frame.
constexpr std::uintptr_t GUARD_BELOW_STACK_POINTER = 64 * 1024;
constexpr std::uintptr_t GUARD_ABOVE_STACK_POINTER = 1024 * 1024;

// The kernel saved the stack segment in the machine context.
constexpr unsigned long CONTEXT_HAS_SS = 0x2;
constexpr int SS_SHIFT = 48;
constexpr greg_t SEGMENT_BITS = 0xFFFF;

// The x87 status word's exception flags, stack fault, summary and busy bits.
constexpr unsigned short X87_EXCEPTION_STATE = 0x80FF;
// The flag that makes the processor trap after each instruction.
constexpr greg_t TRAP_FLAG = 0x100;

const HANDLE CURRENT_PROCESS = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// The stack segment when the handlers were installed, for a kernel that saves none: a thread's
// stack segment never changes.
DWORD installed_stack_segment;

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

// int3 comes with SI_KERNEL, int1 with TRAP_BRKPT; the others are single steps and the debug
// registers' breakpoints. The address stays the kernel's, after the instruction: int3 has a
// two-byte form too, so a step back could land inside it.
DWORD trap_code(int si_code) {
  return si_code == SI_KERNEL || si_code == TRAP_BRKPT ? STATUS_BREAKPOINT : STATUS_SINGLE_STEP;
}

bool near_stack_pointer(std::uintptr_t address, std::uintptr_t sp) {
  return address + GUARD_BELOW_STACK_POINTER >= sp && address < sp + GUARD_ABOVE_STACK_POINTER;
}

// The instruction at address is a privileged one; unreadable bytes are none.
bool privileged_at(const void* address) {
  std::uint8_t code[INSTRUCTION_BYTES];
  return ReadProcessMemory(GetCurrentProcess(), address, code, sizeof code, nullptr) &&
         is_privileged_instruction(code);
}

// A general protection fault comes with SI_KERNEL and no address: a privileged instruction,
// or an access such as one to a non-canonical address.
DWORD segmentation_code(const siginfo_t& info, const greg_t* r) {
  if (info.si_code == SI_KERNEL && privileged_at(reinterpret_cast<const void*>(r[REG_RIP])))
    return STATUS_PRIVILEGED_INSTRUCTION;
  const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
  const auto sp = static_cast<std::uintptr_t>(r[REG_RSP]);
  if (info.si_code == SEGV_MAPERR && near_stack_pointer(address, sp)) return STATUS_STACK_OVERFLOW;
  return STATUS_ACCESS_VIOLATION;
}

DWORD exception_code(int signal, const siginfo_t& info, const ucontext_t& uc) {
  switch (signal) {
    case SIGFPE: return float_code(info.si_code);
    case SIGILL:
      return info.si_code == ILL_PRVOPC ? STATUS_PRIVILEGED_INSTRUCTION
                                        : STATUS_ILLEGAL_INSTRUCTION;
    case SIGSEGV: return segmentation_code(info, uc.uc_mcontext.gregs);
    case SIGTRAP: return trap_code(info.si_code);
    default: return STATUS_ACCESS_VIOLATION;  // SIGBUS
  }
}

CONTEXT context_of(const ucontext_t& uc) {
  const greg_t* r = uc.uc_mcontext.gregs;
  const DWORD ss = (uc.uc_flags & CONTEXT_HAS_SS)
                       ? static_cast<DWORD>((r[REG_CSGSFS] >> SS_SHIFT) & SEGMENT_BITS)
                       : installed_stack_segment;
  return {static_cast<DWORD_PTR>(r[REG_RBP]), static_cast<DWORD_PTR>(r[REG_RIP]), ss};
}

// Resumes at the instruction the filter chose. The x87 exception that may have raised the
// fault is cleared first, or it would fire again at the next x87 instruction; so is the trap
// flag after a single step, or the thread would step on.
void resume(ucontext_t& uc, const CONTEXT& context, DWORD code) {
  greg_t* r = uc.uc_mcontext.gregs;
  r[REG_RIP] = static_cast<greg_t>(context.Eip);
  if (uc.uc_mcontext.fpregs) uc.uc_mcontext.fpregs->swd &= ~X87_EXCEPTION_STATE;
  if (code == STATUS_SINGLE_STEP) r[REG_EFL] &= ~TRAP_FLAG;
  if (code == STATUS_STACK_OVERFLOW)
    r[REG_RSP] = reinterpret_cast<greg_t>(reserve_stack + SIGNAL_STACK_SIZE);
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
  EXCEPTION_RECORD record = {code, reinterpret_cast<PVOID>(uc.uc_mcontext.gregs[REG_RIP])};
  CONTEXT machine = context_of(uc);
  EXCEPTION_POINTERS pointers = {&record, &machine};
  if (current_filter && current_filter(&pointers) == EXCEPTION_CONTINUE_EXECUTION)
    resume(uc, machine, code);
  else
    pass_on(signal);
  errno = saved_errno;
}

void install_handlers() {
  std::uint16_t ss;
  asm("mov %%ss, %0" : "=r"(ss));
  installed_stack_segment = ss;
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
