// The unit on an x87 processor: Extended is the processor's long double, every operation one of
// its instructions.
#pragma once

#include <bit>
#include <cfloat>
#include <cstring>
#include <type_traits>

#include "float80/x87.h"

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384, "long double is the x87 format");

namespace float80 {

using Extended = long double;

namespace detail {
struct Image {
  std::uint8_t bytes[sizeof(long double)];
};
}  // namespace detail

// At run time the bytes are copied as they lie, so that a value is read where it is stored. The
// padding after them is left as it is: cleared, it would be one more store under the ten bytes'
// two, and the load of all ten could no longer be forwarded from them.
constexpr Extended from_stored(const Stored& s) {
  if (!std::is_constant_evaluated()) {
    long double x;
    std::memcpy(&x, s.data(), STORED_BYTES);
    return x;
  }
  detail::Image image{};
  for (int i = 0; i < STORED_BYTES; ++i) image.bytes[i] = s[i];
  return std::bit_cast<long double>(image);
}

constexpr Stored stored(Extended x) {
  Stored s{};
  if (!std::is_constant_evaluated()) {  // the bytes as they lie: the x87 is little-endian
    std::memcpy(s.data(), &x, STORED_BYTES);
    return s;
  }
  const detail::Image image = std::bit_cast<detail::Image>(x);
  for (int i = 0; i < STORED_BYTES; ++i) s[i] = image.bytes[i];
  return s;
}

// The x87 processors are little-endian: the stored bytes are the memory's.
inline Extended from_stored_double(const StoredDouble& s) {
  double d;
  std::memcpy(&d, s.data(), sizeof d);
  return d;
}

inline Extended from_stored_single(const StoredSingle& s) {
  float f;
  std::memcpy(&f, s.data(), sizeof f);
  return f;
}

inline StoredDouble stored_double(Extended x) {
  const double d = static_cast<double>(x);
  StoredDouble s;
  std::memcpy(s.data(), &d, sizeof d);
  return s;
}

inline StoredSingle stored_single(Extended x) {
  const float f = static_cast<float>(x);
  StoredSingle s;
  std::memcpy(s.data(), &f, sizeof f);
  return s;
}

inline std::uint16_t control_word() { return x87::control_word(); }
inline void set_control_word(std::uint16_t cw) { x87::set_control_word(cw); }
inline std::uint16_t status_word() { return x87::status_word(); }
inline void clear_exceptions() { x87::clear_exceptions(); }
inline void wait() { x87::wait(); }
inline Extended waited(Extended x) { return x87::waited(x); }
inline void compare_with_zero(Extended x) { x87::compare_with_zero(x); }

}  // namespace float80
