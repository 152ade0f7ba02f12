// Real numbers as decimal text, computed in the 80-bit extended format.
#pragma once

#include <cstdint>

#include "float80/float80.h"
#include "realtext/shortstring.h"

namespace product {

// A real-type code selects how many digits a value of that type can carry, and the rounding
// correction that hides the noise below its last bit. The last three reuse the budgets of the
// double and the extended type with other lengths.
inline constexpr int REALTYPE_SINGLE = 0;
inline constexpr int REALTYPE_DOUBLE = 1;
inline constexpr int REALTYPE_EXTENDED = 2;
inline constexpr int REALTYPE_COUNT = 6;

// The width that asks for the type's maximum length.
inline constexpr std::int32_t WIDTH_MAXLENGTH = -32767;

// Widths and decimals are signed; negative decimals ask for the exponent form. Blanks in front
// fill the width as far as the result's capacity allows; the number text itself is never cut for
// them (a result smaller than the text cuts its end).
void STR_REAL(std::int32_t width, std::int32_t decimals, float80::Extended value, int realtype,
              std::uint8_t* result, int capacity);

template <int Capacity>
void STR_REAL(std::int32_t width, std::int32_t decimals, float80::Extended value, int realtype,
              ShortString<Capacity>& result) {
  STR_REAL(width, decimals, value, realtype, result.bytes, Capacity);
}

// Converts the short string at text (length byte first). position is 0 when the whole text is a
// number; otherwise the 1-based index of the first byte that does not fit (length + 1 when more
// was required), and the value is +0. Scaling beyond the extended range overflows in the unit.
float80::Extended VAL_REAL(const std::uint8_t* text, std::int32_t& position);

template <int Capacity>
float80::Extended VAL_REAL(const ShortString<Capacity>& text, std::int32_t& position) {
  return VAL_REAL(text.bytes, position);
}

}  // namespace product
