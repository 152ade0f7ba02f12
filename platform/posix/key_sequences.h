// Control sequences from the terminal (CSI and SS3): their extent by the ECMA-48 grammar, their
// parameters, and the keys they stand for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/posix/key_decoder.h"

inline constexpr BYTE ESC = 0x1B;

enum class Extent {
  complete,    // length bytes, up to and including the final byte
  incomplete,  // every byte so far fits; the final byte has not come
  broken,      // a byte that the grammar does not allow ends it; length bytes come before it
};

struct SequenceExtent {
  Extent kind;
  std::size_t length;
};

// The extent of the sequence whose parameter bytes begin at bytes[start]: parameter bytes
// 0x30-0x3F, then intermediate bytes 0x20-0x2F, then one final byte 0x40-0x7E.
SequenceExtent sequence_extent(std::span<const BYTE> bytes, std::size_t start);

// The parameters of a key sequence: fields split by ';', each of parts split by ':'.
struct Parameters {
  static constexpr std::size_t FIELDS = 3, PARTS = 3;
  std::uint32_t value[FIELDS][PARTS] = {};  // 0 where absent; later fields and parts are ignored
};

// The parameters in text, or nullopt when it holds anything but digits, ';' and ':'.
std::optional<Parameters> parse_parameters(std::span<const BYTE> text);

// The bytes begin with ESC [ or ESC O: the key that the sequence stands for, a drop, or
// need_more while it is not complete.
DecodeResult decode_control_sequence(std::span<const BYTE> bytes);

// The console's control key state for a modifier parameter (1 + the bits; 0 when absent).
DWORD modifier_state(std::uint32_t modifiers);

// The key of the progressive protocol's CSI code u, or nullopt for a code with no console key.
std::optional<DecodedKey> protocol_key(std::uint32_t code, DWORD state, KeyStroke stroke);
