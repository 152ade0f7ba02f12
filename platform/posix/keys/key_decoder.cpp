// The key at the start of the terminal's bytes: a character (ASCII, UTF-8 or a byte of a
// single-byte set), a control byte, a control sequence, or ESC as the Esc key or an Alt prefix.
#include "platform/posix/keys/key_layout.h"
#include "platform/posix/keys/keys.h"
#include "platform/posix/keys/sequences.h"

namespace {

constexpr BYTE FIRST_NON_ASCII = 0x80;

DecodeResult key(const DecodedKey& k, std::size_t length) { return {DecodeStatus::key, length, k}; }
DecodeResult drop(std::size_t length) { return {DecodeStatus::drop, length, {}}; }
DecodeResult need_more() { return {DecodeStatus::need_more, 0, {}}; }

const DecodedKey ESCAPE = named_key_event(KEY_ESCAPE, 0, KeyStroke::press_and_release);

// Terminals send Enter as CR or LF and Backspace as DEL or BS; the other control bytes are
// Ctrl with a letter or with one of the keys that have control bytes of their own.
DecodedKey control_byte_key(BYTE b) {
  constexpr auto CLASSIC = KeyStroke::press_and_release;
  constexpr DWORD CTRL = LEFT_CTRL_PRESSED, CTRL_SHIFT = LEFT_CTRL_PRESSED | SHIFT_PRESSED;
  switch (b) {
    case '\r':
    case '\n': return named_key_event(KEY_ENTER, 0, CLASSIC);
    case '\t': return named_key_event(KEY_TAB, 0, CLASSIC);
    case '\b':
    case DEL: return named_key_event(KEY_BACKSPACE, 0, CLASSIC);
    case 0x00: return text_key_event(' ', CTRL, CLASSIC);
    case 0x1C: return text_key_event('\\', CTRL, CLASSIC);
    case 0x1D: return text_key_event(']', CTRL, CLASSIC);
    case 0x1E: return text_key_event('6', CTRL_SHIFT, CLASSIC);
    case 0x1F: return text_key_event('-', CTRL_SHIFT, CLASSIC);
    default: return text_key_event('a' + b - 1, CTRL, CLASSIC);
  }
}

// The well-formed UTF-8 sequences by their lead byte: the length, the lead's payload bits and
// the range of the second byte (narrowed against overlong forms, surrogates and code points
// beyond U+10FFFF); later bytes are 0x80-0xBF.
struct Utf8Lead {
  BYTE first, last;
  std::size_t length;
  BYTE payload, second_low, second_high;
};

constexpr Utf8Lead UTF8_LEADS[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0x0F, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 3, 0x0F, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x07, 0x80, 0x8F},
};

constexpr BYTE CONTINUATION_LOW = 0x80, CONTINUATION_HIGH = 0xBF, CONTINUATION_PAYLOAD = 0x3F;
constexpr int CONTINUATION_BITS = 6;

// An ill-formed sequence is dropped up to the byte that breaks it, which starts afresh.
DecodeResult utf8_character(std::span<const BYTE> bytes, bool input_idle) {
  const BYTE first = bytes[0];
  for (const Utf8Lead& lead : UTF8_LEADS) {
    if (first < lead.first || first > lead.last) continue;
    char32_t c = first & lead.payload;
    BYTE low = lead.second_low, high = lead.second_high;
    for (std::size_t i = 1; i < lead.length; ++i) {
      if (i == bytes.size()) return input_idle ? drop(i) : need_more();
      if (bytes[i] < low || bytes[i] > high) return drop(i);
      c = c << CONTINUATION_BITS | (bytes[i] & CONTINUATION_PAYLOAD);
      low = CONTINUATION_LOW, high = CONTINUATION_HIGH;
    }
    return key(typed_key_event(c), lead.length);
  }
  return drop(1);
}

DecodeResult character(std::span<const BYTE> bytes, bool input_idle, TerminalCharset charset) {
  const BYTE b = bytes[0];
  if (b < ' ' || b == DEL) return key(control_byte_key(b), 1);
  if (b < FIRST_NON_ASCII) return key(typed_key_event(b), 1);
  // Only the caller knows the character of a byte of a single-byte set, so its key is unknown.
  if (!charset.utf8) return key(unknown_key_event(b, 0, KeyStroke::press_and_release), 1);
  return utf8_character(bytes, input_idle);
}

// ESC followed by a key is that key with Alt, unless it begins a control sequence or string;
// the key after the prefix is not looked at for another prefix, so ESC ESC is Alt with Esc.
DecodeResult decode(std::span<const BYTE> bytes, bool input_idle, TerminalCharset charset,
                    bool alt_prefix) {
  if (bytes.empty()) return need_more();
  if (bytes[0] != ESC) {
    if (const std::optional<DecodeResult> c1 = decode_c1_sequence(bytes, input_idle, charset))
      return *c1;
    return character(bytes, input_idle, charset);
  }
  if (bytes.size() == 1) return input_idle ? key(ESCAPE, 1) : need_more();
  const bool string = begins_control_string(bytes[1]);
  if (bytes[1] == '[' || bytes[1] == 'O' || string) {
    const DecodeResult sequence =
        string ? decode_control_string(bytes, 2, charset) : decode_control_sequence(bytes);
    if (sequence.status != DecodeStatus::need_more || !input_idle) return sequence;
    if (bytes.size() > 2) return drop(bytes.size());  // the rest of it is not coming
    if (!alt_prefix) return key(ESCAPE, 1);
    DecodedKey alt = typed_key_event(bytes[1]);
    alt.control_state |= LEFT_ALT_PRESSED;
    return key(alt, 2);
  }
  if (!alt_prefix) return key(ESCAPE, 1);
  DecodeResult prefixed = decode(bytes.subspan(1), input_idle, charset, false);
  if (prefixed.status == DecodeStatus::need_more) return prefixed;
  prefixed.length += 1;
  if (prefixed.status == DecodeStatus::key) prefixed.key.control_state |= LEFT_ALT_PRESSED;
  return prefixed;
}

}  // namespace

DecodeResult decode_key(std::span<const BYTE> bytes, bool input_idle, TerminalCharset charset,
                        Dropping dropping) {
  if (!bytes.empty())
    if (const std::optional<DecodeResult> rest =
            go_on_dropping(bytes, input_idle, charset, dropping))
      return *rest;
  return decode(bytes, input_idle, charset, true);
}
