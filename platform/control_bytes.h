// The control bytes that the program gives a meaning to, in every layer from the platform up.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t BEL = 7;
inline constexpr std::uint8_t BS = 8;
inline constexpr std::uint8_t TAB = 9;
inline constexpr std::uint8_t LF = 10;
inline constexpr std::uint8_t CR = 13;
inline constexpr std::uint8_t CTRL_S = 19;
inline constexpr std::uint8_t CTRL_Y = 25;
inline constexpr std::uint8_t CTRL_Z = 26;  // marks the end of input in a text stream
inline constexpr std::uint8_t ESC = 27;
inline constexpr std::uint8_t BLANK = 32;  // and every byte below it counts as a blank when read
inline constexpr std::uint8_t DEL = 127;
