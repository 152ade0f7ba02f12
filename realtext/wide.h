// Unsigned 128-bit numbers in two words, for scaling values by powers of ten (far_digits.cpp):
// the 80-bit unit's own, with a sum of a number and a word.
#pragma once

#include <cstdint>

#include "float80/wide.h"

namespace exact {

using float80::core::less;
using float80::core::minus;
using float80::core::plus;
using float80::core::shifted_right;
using float80::core::Wide;

constexpr Wide multiply(std::uint64_t a, std::uint64_t b) { return float80::core::product(a, b); }

constexpr Wide plus(Wide a, std::uint64_t b) { return plus(a, Wide{0, b}); }

}  // namespace exact
