// Real numbers as decimal text, computed in the 80-bit extended format of the x87 unit.
#pragma once

#include <cstdint>

#include "textio/shortstring.h"

// Real-type codes select a row of digit budgets: 0 single, 1 double, 2 extended, 3 to 5 further
// types. Widths and decimals are signed; width -32767 asks for the type's maximum length and
// negative decimals for the exponent form.
void STR_REAL(std::int32_t width, std::int32_t decimals, long double value, int realtype,
              std::uint8_t* result, int capacity);

template <int Capacity>
void STR_REAL(std::int32_t width, std::int32_t decimals, long double value, int realtype,
              ShortString<Capacity>& result) {
  STR_REAL(width, decimals, value, realtype, result.bytes, Capacity);
}

// Converts the short string at text (length byte first). position is 0 when the whole text is a
// number; otherwise the 1-based index of the first byte that does not fit (length + 1 when more
// was required), and the value is +0. Scaling beyond the extended range overflows on the x87.
long double VAL_REAL(const std::uint8_t* text, std::int32_t& position);

template <int Capacity>
long double VAL_REAL(const ShortString<Capacity>& text, std::int32_t& position) {
  return VAL_REAL(text.bytes, position);
}
