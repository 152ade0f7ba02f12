// The 80-bit extended format and its unit, as the system computes with them: the value type
// Extended, its stored bytes, the loads and stores of the real types, and the unit's control and
// status words. On an x87 processor Extended is the processor's own long double and every
// operation one of its instructions; elsewhere (or when the build forces it) it is the software
// unit, which gives the same bits, the same flags and the same faults.
#pragma once

#include <array>
#include <cstdint>

#include "float80/exceptions.h"

namespace float80 {

// The control word's defined fields; the reserved bits may read back as the processor likes.
inline constexpr std::uint16_t CONTROL_FIELDS = 0x1F3F;

// The stored form of each real type, least significant byte first.
inline constexpr int STORED_BYTES = 10;
using Stored = std::array<std::uint8_t, STORED_BYTES>;
using StoredDouble = std::array<std::uint8_t, 8>;
using StoredSingle = std::array<std::uint8_t, 4>;

}  // namespace float80

#if defined(FLOAT80_SOFTWARE)
#include "float80/software.h"
#else
#include "float80/hardware.h"
#endif
