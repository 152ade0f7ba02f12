// The number text as it was computed before the exact integer steps: every step on the x87 unit.
// The differential test holds the conversions to it.
#pragma once

#include <cstdint>

namespace reference {

void STR_REAL(std::int32_t width, std::int32_t decimals, long double value, int realtype,
              std::uint8_t* result, int capacity);
long double VAL_REAL(const std::uint8_t* text, std::int32_t& position);

}  // namespace reference
