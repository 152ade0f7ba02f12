// The decimal digits of an unsigned number, as the stream and the number text write them.
#pragma once

#include <cstdint>

#include "realtext/shortstring.h"

namespace product {

// Most significant first, no sign, no leading zeros; zero is the one digit 0.
inline ShortString<10> decimal_digits(std::uint32_t value) {
  constexpr std::uint32_t BASE = 10;
  ShortString<10> digits;
  do {
    digits.insert(static_cast<std::uint8_t>('0' + value % BASE), 1, 1);
    value /= BASE;
  } while (value != 0);
  return digits;
}

}  // namespace product
