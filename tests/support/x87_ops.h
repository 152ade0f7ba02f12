// Each operation of the software unit as the x87 instruction runs it: operands from their stored
// bytes, the control word loaded first, the status word read and the flags cleared before the
// result is stored, so that an unmasked exception is seen pending, never delivered.
#pragma once

#include <cstdint>

#include "float80/operations.h"

namespace x87_ops {

using float80::core::Value;

// The stored form in memory: ten bytes, padded.
struct alignas(16) Memory {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::uint16_t padding[3];
};

inline Memory memory(Value v) { return {v.significand, v.sign_exponent, {}}; }
inline Value value(const Memory& m) { return {m.significand, m.sign_exponent}; }

struct Outcome {
  Value value;
  std::uint16_t status;  // the exception flags and the error summary bit
  std::uint64_t stored;  // for stores
};

inline constexpr std::uint16_t STATUS_BITS =
    0x00BF;  // the six flags and the summary, no stack fault

// st(0) := a op b, a the destination.
#define X87_ARITHMETIC(name, instruction)                                   \
  inline Outcome name(Value a, Value b, std::uint16_t control) {            \
    Memory x = memory(a), y = memory(b), r{};                               \
    std::uint16_t status;                                                   \
    asm volatile(                                                           \
        "fnclex\n\t"                                                        \
        "fldcw %[cw]\n\t"                                                   \
        "fldt %[y]\n\t"                                                     \
        "fldt %[x]\n\t" instruction                                         \
        "\n\t"                                                              \
        "fnstsw %[sw]\n\t"                                                  \
        "fnclex\n\t"                                                        \
        "fstpt %[r]\n\t"                                                    \
        "fstp %%st(0)"                                                      \
        : [r] "=m"(r), [sw] "=m"(status)                                    \
        : [x] "m"(x), [y] "m"(y), [cw] "m"(control)                         \
        : "memory", "st", "st(1)");                                         \
    return {value(r), static_cast<std::uint16_t>(status & STATUS_BITS), 0}; \
  }

X87_ARITHMETIC(multiply, "fmul %%st(1), %%st")
X87_ARITHMETIC(divide, "fdiv %%st(1), %%st")
X87_ARITHMETIC(add, "fadd %%st(1), %%st")
X87_ARITHMETIC(subtract, "fsub %%st(1), %%st")
#undef X87_ARITHMETIC

// The condition codes C0, C2 and C3 of a comparison of a with b.
inline constexpr std::uint16_t C0 = 0x0100, C2 = 0x0400, C3 = 0x4000;

#define X87_COMPARISON(name, instruction)                                              \
  inline Outcome name(Value a, Value b, std::uint16_t control) {                       \
    Memory x = memory(a), y = memory(b);                                               \
    std::uint16_t status;                                                              \
    asm volatile(                                                                      \
        "fnclex\n\t"                                                                   \
        "fldcw %[cw]\n\t"                                                              \
        "fldt %[y]\n\t"                                                                \
        "fldt %[x]\n\t" instruction                                                    \
        "\n\t"                                                                         \
        "fnstsw %[sw]\n\t"                                                             \
        "fnclex\n\t"                                                                   \
        "fstp %%st(0)\n\t"                                                             \
        "fstp %%st(0)"                                                                 \
        : [sw] "=m"(status)                                                            \
        : [x] "m"(x), [y] "m"(y), [cw] "m"(control)                                    \
        : "memory", "st", "st(1)");                                                    \
    return {{}, static_cast<std::uint16_t>(status & (STATUS_BITS | C0 | C2 | C3)), 0}; \
  }

X87_COMPARISON(compare_ordered, "fcom %%st(1)")
X87_COMPARISON(compare_unordered, "fucom %%st(1)")
X87_COMPARISON(test_zero, "ftst")
#undef X87_COMPARISON

inline Outcome load_double(std::uint64_t bits, std::uint16_t control) {
  Memory r{};
  std::uint16_t status;
  asm volatile("fnclex\n\tfldcw %[cw]\n\tfldl %[d]\n\tfnstsw %[sw]\n\tfnclex\n\tfstpt %[r]"
               : [r] "=m"(r), [sw] "=m"(status)
               : [d] "m"(bits), [cw] "m"(control)
               : "memory", "st");
  return {value(r), static_cast<std::uint16_t>(status & STATUS_BITS), 0};
}

inline Outcome load_single(std::uint32_t bits, std::uint16_t control) {
  Memory r{};
  std::uint16_t status;
  asm volatile("fnclex\n\tfldcw %[cw]\n\tflds %[f]\n\tfnstsw %[sw]\n\tfnclex\n\tfstpt %[r]"
               : [r] "=m"(r), [sw] "=m"(status)
               : [f] "m"(bits), [cw] "m"(control)
               : "memory", "st");
  return {value(r), static_cast<std::uint16_t>(status & STATUS_BITS), 0};
}

inline Outcome store_double(Value a, std::uint16_t control) {
  Memory x = memory(a);
  std::uint64_t d = 0;
  std::uint16_t status;
  asm volatile(
      "fnclex\n\tfldcw %[cw]\n\tfldt %[x]\n\tfstl %[d]\n\tfnstsw %[sw]\n\tfnclex\n\tfstp %%st(0)"
      : [d] "+m"(d), [sw] "=m"(status)
      : [x] "m"(x), [cw] "m"(control)
      : "memory", "st");
  return {{}, static_cast<std::uint16_t>(status & STATUS_BITS), d};
}

inline Outcome store_single(Value a, std::uint16_t control) {
  Memory x = memory(a);
  std::uint32_t f = 0;
  std::uint16_t status;
  asm volatile(
      "fnclex\n\tfldcw %[cw]\n\tfldt %[x]\n\tfsts %[f]\n\tfnstsw %[sw]\n\tfnclex\n\tfstp %%st(0)"
      : [f] "+m"(f), [sw] "=m"(status)
      : [x] "m"(x), [cw] "m"(control)
      : "memory", "st");
  return {{}, static_cast<std::uint16_t>(status & STATUS_BITS), f};
}

// Loads the control word the unit had before, so that the test's own code runs as it did.
struct SavedControlWord {
  std::uint16_t saved;
  SavedControlWord() { asm volatile("fnstcw %0" : "=m"(saved)); }
  ~SavedControlWord() { asm volatile("fnclex\n\tfldcw %0" : : "m"(saved)); }
};

}  // namespace x87_ops
