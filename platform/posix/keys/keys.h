// Keys: terminal input bytes as console key events (the classic terminal sequences, UTF-8 or a
// single-byte set, the progressive keyboard protocol), decoded by pure functions that know a PC
// keyboard's layout; the caller keeps what is not decoded yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/control_bytes.h"
#include "platform/win32.h"

// How the terminal sends characters beyond ASCII: UTF-8, or a byte a character. The C1 controls
// that begin a control sequence or string count where the set has them: in UTF-8 as a byte of
// their own or as a character, in a single-byte set where its byte stands for the control itself
// (the ISO 8859 sets) rather than for a printable character (KOI8-R's box drawing, 866's letters).
struct TerminalCharset {
  bool utf8 = true;
  std::uint32_t c1_controls = 0;  // of a single-byte set: bit n for the control 0x80 + n
};

// A classic terminal sends a key once, standing for its press and its release together.
enum class KeyStroke { press_and_release, press, release };

// One key as a Windows console with the US layout reports it.
struct DecodedKey {
  KeyStroke stroke;
  WORD virtual_key;
  WORD scan_code;  // scan code set 1
  // A Unicode code point, or with a single-byte charset the byte itself; 0 for a key without one.
  char32_t character;
  DWORD control_state;

  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

enum class DecodeStatus {
  key,        // the bytes begin with a key; length bytes make it
  need_more,  // the bytes begin a key or a sequence that is not complete yet; length is 0
  drop,       // the first length bytes are no key (garbage, an unknown sequence, a paste marker)
};

// What the bytes after a result go on with: a control sequence or string too long to wait for
// whole, whose start has been dropped, so that the rest of it is dropped as it comes.
enum class Dropping { nothing, sequence, string };

struct DecodeResult {
  DecodeStatus status;
  std::size_t length;
  DecodedKey key;                     // for DecodeStatus::key
  Dropping then = Dropping::nothing;  // for DecodeStatus::drop
};

// No key sequence is this long: one still unfinished at this length is dropped as far as it has
// come and the rest of it as it comes, so the bytes a caller keeps while it waits stay below it.
inline constexpr std::size_t MAX_KEY_SEQUENCE = 64;

// Decodes the key at the start of bytes, which go on with what the previous result's `then`
// said. input_idle says that no more bytes are coming for now (the short ESC timeout has
// elapsed): only then is a lone ESC the Esc key, and then the result is never need_more unless
// bytes is empty. Every other result takes at least one byte. Control sequences and strings
// that stand for no key (the terminal's answers, a title, anything broken) are dropped whole, up
// to their final byte or terminator.
DecodeResult decode_key(std::span<const BYTE> bytes, bool input_idle, TerminalCharset charset,
                        Dropping dropping);
