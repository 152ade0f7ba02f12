// The instruction at a fault's address, read to tell which fault a general protection fault is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bytes read for an instruction: the longest one takes 15.
inline constexpr std::size_t INSTRUCTION_BYTES = 16;

// Whether the instruction that code begins with is one that only the kernel may run (hlt, cli,
// in, out, lgdt, ...). A pure decoder: the bytes are read by the caller.
bool is_privileged_instruction(std::span<const std::uint8_t> code);
