// The software unit behind the value type: Extended holds the stored fields, and each operation
// is the unit's (operations.h). The compiler computes constants with the same operations; at
// run time they go through the unit's state (software.cpp): its control word, its flags, and an
// unmasked exception left pending, delivered at the next operation as the x87 does.
#pragma once

#include <cfloat>
#include <type_traits>

#include "float80/operations.h"
#include "platform/win32.h"

namespace float80 {

// The unit's state and its operations at run time. Each operation first delivers a pending
// exception, so the routine that called it is where the fault shows.
namespace unit {
core::Value multiply(core::Value a, core::Value b);
core::Value divide(core::Value a, core::Value b);
core::Value add(core::Value a, core::Value b, bool subtract);
core::Order compare(core::Value a, core::Value b, bool ordered);
core::Value load(std::uint64_t bits, const core::Layout& layout);
std::uint64_t store(core::Value v, const core::Layout& layout);
void test(core::Value v);
void wait();
}  // namespace unit

// Where a delivered exception goes: its exception code, and the frame record of the unit's
// operation that delivered it, whose caller is the routine that did the operation. Without a
// hook, or when the hook returns, the fault takes its default course.
using ExceptionHook = void (*)(DWORD code, void* frame);
void set_exception_hook(ExceptionHook hook);

std::uint16_t control_word();
void set_control_word(std::uint16_t cw);
std::uint16_t status_word();
void clear_exceptions();
[[gnu::always_inline]] inline void wait() { unit::wait(); }

// A value from its stored bytes, least significant first, and back.
namespace detail {
inline constexpr int SIGNIFICAND_BYTES = 8;
constexpr core::Value value_of_bytes(const std::uint8_t* bytes) {
  std::uint64_t significand = 0;
  for (int i = SIGNIFICAND_BYTES; i-- > 0;) significand = significand << 8 | bytes[i];
  return {significand,
          static_cast<std::uint16_t>(bytes[SIGNIFICAND_BYTES + 1] << 8 | bytes[SIGNIFICAND_BYTES])};
}
constexpr void store_bytes(core::Value v, std::uint8_t* bytes) {
  for (int i = 0; i < SIGNIFICAND_BYTES; ++i)
    bytes[i] = static_cast<std::uint8_t>(v.significand >> (8 * i));
  bytes[SIGNIFICAND_BYTES] = static_cast<std::uint8_t>(v.sign_exponent);
  bytes[SIGNIFICAND_BYTES + 1] = static_cast<std::uint8_t>(v.sign_exponent >> 8);
}
}  // namespace detail

#define FLOAT80_INLINE [[gnu::always_inline]] inline constexpr

class Extended {
 public:
  constexpr Extended() = default;
  FLOAT80_INLINE Extended(int n)
      : value_(core::from_integer(
            n < 0 ? 0u - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n), n < 0)) {}
  FLOAT80_INLINE explicit Extended(std::uint64_t n) : value_(core::from_integer(n, false)) {}
  FLOAT80_INLINE Extended(double d) : value_(loaded(std::bit_cast<std::uint64_t>(d))) {}
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  // Where long double is the x87 format, its bytes are the value's (for the tests on x86).
  constexpr Extended(long double x) : value_(from_image(std::bit_cast<Image>(x))) {}
  constexpr explicit operator long double() const { return std::bit_cast<long double>(image()); }
#endif

  FLOAT80_INLINE explicit operator double() const {
    if (std::is_constant_evaluated()) {
      std::uint16_t flags = 0;
      return std::bit_cast<double>(core::store(value_, core::DOUBLE_LAYOUT, DEFAULT, flags));
    }
    return std::bit_cast<double>(unit::store(value_, core::DOUBLE_LAYOUT));
  }

  static constexpr Extended of(core::Value v) {
    Extended x;
    x.value_ = v;
    return x;
  }
  constexpr core::Value value() const { return value_; }

  FLOAT80_INLINE friend Extended operator*(Extended a, Extended b) {
    if (std::is_constant_evaluated()) {
      std::uint16_t flags = 0;
      return of(core::multiply(a.value_, b.value_, DEFAULT, flags));
    }
    return of(unit::multiply(a.value_, b.value_));
  }
  FLOAT80_INLINE friend Extended operator/(Extended a, Extended b) {
    if (std::is_constant_evaluated()) {
      std::uint16_t flags = 0;
      return of(core::divide(a.value_, b.value_, DEFAULT, flags));
    }
    return of(unit::divide(a.value_, b.value_));
  }
  FLOAT80_INLINE friend Extended operator+(Extended a, Extended b) { return sum(a, b, false); }
  FLOAT80_INLINE friend Extended operator-(Extended a, Extended b) { return sum(a, b, true); }
  // The sign changes whatever the value, with no exception.
  FLOAT80_INLINE friend Extended operator-(Extended a) {
    a.value_.sign_exponent ^= core::SIGN;
    return a;
  }

  // Equality compares without an exception for a quiet NaN; the order finds any NaN invalid.
  FLOAT80_INLINE friend bool operator==(Extended a, Extended b) {
    return order(a, b, false) == core::Order::equal;
  }
  FLOAT80_INLINE friend bool operator<(Extended a, Extended b) {
    return order(a, b, true) == core::Order::less;
  }
  FLOAT80_INLINE friend bool operator>(Extended a, Extended b) {
    return order(a, b, true) == core::Order::greater;
  }
  FLOAT80_INLINE friend bool operator<=(Extended a, Extended b) {
    const core::Order o = order(a, b, true);
    return o == core::Order::less || o == core::Order::equal;
  }
  FLOAT80_INLINE friend bool operator>=(Extended a, Extended b) {
    const core::Order o = order(a, b, true);
    return o == core::Order::greater || o == core::Order::equal;
  }

 private:
  // What the compiler computes under: the system's control word, every exception masked.
  static constexpr std::uint16_t DEFAULT = 0x133F;

  FLOAT80_INLINE static core::Value loaded(std::uint64_t bits) {
    if (std::is_constant_evaluated()) {
      std::uint16_t flags = 0;
      return core::load(bits, core::DOUBLE_LAYOUT, flags);
    }
    return unit::load(bits, core::DOUBLE_LAYOUT);
  }
  FLOAT80_INLINE static Extended sum(Extended a, Extended b, bool subtract) {
    if (std::is_constant_evaluated()) {
      std::uint16_t flags = 0;
      return of(core::add(a.value_, b.value_, subtract, DEFAULT, flags));
    }
    return of(unit::add(a.value_, b.value_, subtract));
  }
  FLOAT80_INLINE static core::Order order(Extended a, Extended b, bool ordered) {
    if (std::is_constant_evaluated()) {
      std::uint16_t flags = 0;
      return core::compare(a.value_, b.value_, ordered, flags);
    }
    return unit::compare(a.value_, b.value_, ordered);
  }

  struct Image {
    std::uint8_t bytes[sizeof(long double)];
  };
  static constexpr core::Value from_image(const Image& image) {
    return detail::value_of_bytes(image.bytes);
  }
  constexpr Image image() const {
    Image image{};
    detail::store_bytes(value_, image.bytes);
    return image;
  }

  core::Value value_{};
};

// The stored bytes, least significant first, whatever the processor's byte order.
constexpr Extended from_stored(const Stored& s) {
  return Extended::of(detail::value_of_bytes(s.data()));
}

constexpr Stored stored(Extended x) {
  Stored s{};
  detail::store_bytes(x.value(), s.data());
  return s;
}

template <std::size_t N>
constexpr std::uint64_t little_endian(const std::array<std::uint8_t, N>& s) {
  std::uint64_t bits = 0;
  for (std::size_t i = N; i-- > 0;) bits = bits << 8 | s[i];
  return bits;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> bytes_of(std::uint64_t bits) {
  std::array<std::uint8_t, N> s{};
  for (std::size_t i = 0; i < N; ++i) s[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return s;
}

// The operations below are inline in their callers, so that a fault shows in the caller.
#define FLOAT80_CALLERS [[gnu::always_inline]] inline
FLOAT80_CALLERS Extended from_stored_double(const StoredDouble& s) {
  return Extended::of(unit::load(little_endian(s), core::DOUBLE_LAYOUT));
}
FLOAT80_CALLERS Extended from_stored_single(const StoredSingle& s) {
  return Extended::of(unit::load(little_endian(s), core::SINGLE_LAYOUT));
}
FLOAT80_CALLERS StoredDouble stored_double(Extended x) {
  return bytes_of<8>(unit::store(x.value(), core::DOUBLE_LAYOUT));
}
FLOAT80_CALLERS StoredSingle stored_single(Extended x) {
  return bytes_of<4>(unit::store(x.value(), core::SINGLE_LAYOUT));
}

FLOAT80_CALLERS Extended waited(Extended x) {
  unit::wait();
  return x;
}

FLOAT80_CALLERS void compare_with_zero(Extended x) { unit::test(x.value()); }

#undef FLOAT80_CALLERS
#undef FLOAT80_INLINE

}  // namespace float80
