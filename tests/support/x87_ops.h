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

// The status word's error summary bit, set while an unmasked exception is pending.
inline constexpr std::uint16_t ERROR_SUMMARY = 0x0080;
// The six flags and the summary, no stack fault.
inline constexpr std::uint16_t STATUS_BITS = float80::EXCEPTION_MASKS | ERROR_SUMMARY;

// The status the x87 shows once an operation raised `flags` under `control`.
inline std::uint16_t status_of(std::uint16_t flags, std::uint16_t control) {
  const bool pending = (flags & ~control & float80::EXCEPTION_MASKS) != 0;
  return static_cast<std::uint16_t>(flags | (pending ? ERROR_SUMMARY : 0));
}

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

// The condition codes C0, C2 and C3 of a comparison of a with b, as each order sets them.
inline constexpr std::uint16_t C0 = 0x0100, C2 = 0x0400, C3 = 0x4000;
inline constexpr std::uint16_t CONDITION_CODES = C0 | C2 | C3;

inline std::uint16_t condition_codes(float80::core::Order o) {
  switch (o) {
    case float80::core::Order::less: return C0;
    case float80::core::Order::equal: return C3;
    case float80::core::Order::greater: return 0;
    case float80::core::Order::unordered: break;
  }
  return CONDITION_CODES;
}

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

// st(0) := the value of a double's or a single's stored bits.
#define X87_LOAD(name, Bits, instruction)                                   \
  inline Outcome name(Bits bits, std::uint16_t control) {                   \
    Memory r{};                                                             \
    std::uint16_t status;                                                   \
    asm volatile("fnclex\n\tfldcw %[cw]\n\t" instruction                    \
                 " %[b]\n\tfnstsw %[sw]\n\tfnclex\n\tfstpt %[r]"            \
                 : [r] "=m"(r), [sw] "=m"(status)                           \
                 : [b] "m"(bits), [cw] "m"(control)                         \
                 : "memory", "st");                                         \
    return {value(r), static_cast<std::uint16_t>(status & STATUS_BITS), 0}; \
  }

X87_LOAD(load_double, std::uint64_t, "fldl")
X87_LOAD(load_single, std::uint32_t, "flds")
#undef X87_LOAD

// A value stored to a double or a single; the bits stay zero where nothing is written.
#define X87_STORE(name, Bits, instruction)                               \
  inline Outcome name(Value a, std::uint16_t control) {                  \
    Memory x = memory(a);                                                \
    Bits bits = 0;                                                       \
    std::uint16_t status;                                                \
    asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[x]\n\t" instruction    \
                 " %[b]\n\tfnstsw %[sw]\n\tfnclex\n\tfstp %%st(0)"       \
                 : [b] "+m"(bits), [sw] "=m"(status)                     \
                 : [x] "m"(x), [cw] "m"(control)                         \
                 : "memory", "st");                                      \
    return {{}, static_cast<std::uint16_t>(status & STATUS_BITS), bits}; \
  }

X87_STORE(store_double, std::uint64_t, "fstl")
X87_STORE(store_single, std::uint32_t, "fsts")
#undef X87_STORE

// Loads the control word the unit had before, so that the test's own code runs as it did.
struct SavedControlWord {
  std::uint16_t saved;
  SavedControlWord() { asm volatile("fnstcw %0" : "=m"(saved)); }
  ~SavedControlWord() { asm volatile("fnclex\n\tfldcw %0" : : "m"(saved)); }
};

}  // namespace x87_ops
