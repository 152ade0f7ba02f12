// The control sequence grammar (ECMA-48) that the terminal's keys and its answers share: how far
// a sequence goes, and its parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/win32.h"

// Control sequences (ESC [ ... or ESC O ...) by their parts.
enum class Extent {
  complete,    // length bytes, up to and including the final byte
  incomplete,  // every byte so far may belong to it; the final byte has not come
  malformed,   // length bytes up to and including the final, with a parameter byte out of order
  broken,      // a byte that no sequence holds (a control, DEL, beyond ASCII) ends it; length
               // bytes come before it
};

struct SequenceExtent {
  Extent kind;
  std::size_t length;
};

// The extent of the sequence whose parameter bytes begin at bytes[start]: parameter bytes
// 0x30-0x3F, then intermediate bytes 0x20-0x2F, then one final byte 0x40-0x7E; parameter bytes
// after an intermediate make it malformed, not shorter.
SequenceExtent sequence_extent(std::span<const BYTE> bytes, std::size_t start);

// The parameters of a key sequence: fields split by ';', each of parts split by ':'.
struct Parameters {
  static constexpr std::size_t FIELDS = 3, PARTS = 3;
  std::uint32_t value[FIELDS][PARTS] = {};  // 0 where absent; later fields and parts are ignored
};

// The parameters in text, or nullopt when it holds anything but digits, ';' and ':'.
std::optional<Parameters> parse_parameters(std::span<const BYTE> text);

// The bytes of a sequence before its final byte (0x40-0x7E): parameters and intermediates.
inline bool is_sequence_body(BYTE b) { return b >= 0x20 && b <= 0x3F; }
inline bool is_final(BYTE b) { return b >= 0x40 && b <= 0x7E; }
