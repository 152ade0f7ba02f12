// The keys that control sequences from the terminal (CSI and SS3) stand for, among the key
// files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/posix/keys/keys.h"

// The bytes begin with ESC [ or ESC O: the key that the sequence stands for, a drop, or
// need_more while it is not complete.
DecodeResult decode_control_sequence(std::span<const BYTE> bytes);

// The console's control key state for a modifier parameter (1 + the bits; 0 when absent).
DWORD modifier_state(std::uint32_t modifiers);

// The key of the progressive protocol's CSI code u, or nullopt for a code with no console key.
std::optional<DecodedKey> protocol_key(std::uint32_t code, DWORD state, KeyStroke stroke);
