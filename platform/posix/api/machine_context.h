// The registers of a thread stopped by a fault, as the kernel saved them, in one form per
// processor: what the fault handlers read and what they change to resume it elsewhere.
#pragma once

#include <ucontext.h>

#include <cstdint>

namespace machine {

// Each form gives the instruction and stack pointers and the register that the compiler keeps
// the frame in, and sets the two pointers.
#if defined(__x86_64__)
inline std::uintptr_t instruction_pointer(const ucontext_t& uc) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[REG_RIP]);
}
inline std::uintptr_t stack_pointer(const ucontext_t& uc) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[REG_RSP]);
}
inline std::uintptr_t frame_register(const ucontext_t& uc) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[REG_RBP]);
}
inline void set_instruction_pointer(ucontext_t& uc, std::uintptr_t ip) {
  uc.uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(ip);
}
inline void set_stack_pointer(ucontext_t& uc, std::uintptr_t sp) {
  uc.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(sp);
}
#elif defined(__i386__)
inline std::uintptr_t instruction_pointer(const ucontext_t& uc) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[REG_EIP]);
}
inline std::uintptr_t stack_pointer(const ucontext_t& uc) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[REG_ESP]);
}
inline std::uintptr_t frame_register(const ucontext_t& uc) {
  return static_cast<std::uintptr_t>(uc.uc_mcontext.gregs[REG_EBP]);
}
inline void set_instruction_pointer(ucontext_t& uc, std::uintptr_t ip) {
  uc.uc_mcontext.gregs[REG_EIP] = static_cast<greg_t>(ip);
}
inline void set_stack_pointer(ucontext_t& uc, std::uintptr_t sp) {
  uc.uc_mcontext.gregs[REG_ESP] = static_cast<greg_t>(sp);
}
#elif defined(__aarch64__)
inline constexpr int FRAME_REGISTER = 29;  // x29
inline std::uintptr_t instruction_pointer(const ucontext_t& uc) { return uc.uc_mcontext.pc; }
inline std::uintptr_t stack_pointer(const ucontext_t& uc) { return uc.uc_mcontext.sp; }
inline std::uintptr_t frame_register(const ucontext_t& uc) {
  return uc.uc_mcontext.regs[FRAME_REGISTER];
}
inline void set_instruction_pointer(ucontext_t& uc, std::uintptr_t ip) { uc.uc_mcontext.pc = ip; }
inline void set_stack_pointer(ucontext_t& uc, std::uintptr_t sp) { uc.uc_mcontext.sp = sp; }
#elif defined(__arm__)
inline std::uintptr_t instruction_pointer(const ucontext_t& uc) { return uc.uc_mcontext.arm_pc; }
inline std::uintptr_t stack_pointer(const ucontext_t& uc) { return uc.uc_mcontext.arm_sp; }
inline std::uintptr_t frame_register(const ucontext_t& uc) { return uc.uc_mcontext.arm_fp; }
// The program is built in the ARM instruction set, so the Thumb bit of the status stays clear.
inline void set_instruction_pointer(ucontext_t& uc, std::uintptr_t ip) {
  uc.uc_mcontext.arm_pc = ip;
}
inline void set_stack_pointer(ucontext_t& uc, std::uintptr_t sp) { uc.uc_mcontext.arm_sp = sp; }
#elif defined(__powerpc64__)
inline constexpr int FRAME_REGISTER = 31, STACK_REGISTER = 1;  // r31, r1
inline std::uintptr_t instruction_pointer(const ucontext_t& uc) {
  return uc.uc_mcontext.gp_regs[PT_NIP];
}
inline std::uintptr_t stack_pointer(const ucontext_t& uc) {
  return uc.uc_mcontext.gp_regs[STACK_REGISTER];
}
inline std::uintptr_t frame_register(const ucontext_t& uc) {
  return uc.uc_mcontext.gp_regs[FRAME_REGISTER];
}
inline void set_instruction_pointer(ucontext_t& uc, std::uintptr_t ip) {
  uc.uc_mcontext.gp_regs[PT_NIP] = ip;
}
inline void set_stack_pointer(ucontext_t& uc, std::uintptr_t sp) {
  uc.uc_mcontext.gp_regs[STACK_REGISTER] = sp;
}
#elif defined(__s390x__)
inline constexpr int FRAME_REGISTER = 11, STACK_REGISTER = 15;  // r11, r15
inline std::uintptr_t instruction_pointer(const ucontext_t& uc) { return uc.uc_mcontext.psw.addr; }
inline std::uintptr_t stack_pointer(const ucontext_t& uc) {
  return uc.uc_mcontext.gregs[STACK_REGISTER];
}
inline std::uintptr_t frame_register(const ucontext_t& uc) {
  return uc.uc_mcontext.gregs[FRAME_REGISTER];
}
inline void set_instruction_pointer(ucontext_t& uc, std::uintptr_t ip) {
  uc.uc_mcontext.psw.addr = ip;
}
inline void set_stack_pointer(ucontext_t& uc, std::uintptr_t sp) {
  uc.uc_mcontext.gregs[STACK_REGISTER] = sp;
}
#else
#error "the fault handlers read the machine context of x86-64, i386, aarch64, ARM, ppc64 and s390x"
#endif

}  // namespace machine
