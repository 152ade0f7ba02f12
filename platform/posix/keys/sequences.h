// The keys that control sequences from the terminal (CSI and SS3) stand for, and the control
// strings and C1 forms that stand for none, among the key files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/posix/keys/keys.h"
#include "platform/posix/keys/sequence_grammar.h"

// The bytes begin with ESC [ or ESC O: the key that the sequence stands for, a drop, or
// need_more while it is not complete.
DecodeResult decode_control_sequence(std::span<const BYTE> bytes);

// The console's control key state for a modifier parameter (1 + the bits; 0 when absent).
DWORD modifier_state(std::uint32_t modifiers);

// The key of the progressive protocol's CSI code u, or nullopt for a code with no console key.
std::optional<DecodedKey> protocol_key(std::uint32_t code, DWORD state, KeyStroke stroke);

// ESC and this byte begin a control string: DCS, SOS, OSC, PM or APC.
bool begins_control_string(BYTE after_esc);

// The control string whose body begins at bytes[start], dropped up to its ST or BEL; need_more
// while neither has come and the bytes are below the bound.
DecodeResult decode_control_string(std::span<const BYTE> bytes, std::size_t start,
                                   TerminalCharset charset);

// The bytes begin with the 8-bit form of CSI or of a string's introducer, as the charset has
// it: the sequence or string, dropped whole; nullopt for any other bytes.
std::optional<DecodeResult> decode_c1_sequence(std::span<const BYTE> bytes, bool input_idle,
                                               TerminalCharset charset);

// The bytes go on with the rest of a sequence or string that is being dropped: how far it goes
// on, or nullopt when it has ended before the first byte, which begins afresh.
std::optional<DecodeResult> go_on_dropping(std::span<const BYTE> bytes, bool input_idle,
                                           TerminalCharset charset, Dropping dropping);
