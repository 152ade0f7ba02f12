// The classic key sequences of xterm, VT220, rxvt and the Linux console, and the legacy forms
// of the progressive protocol (the same sequences with an event type).
#include "platform/posix/keys/key_layout.h"
#include "platform/posix/keys/sequences.h"

namespace {

constexpr BYTE CSI_INTRODUCER = '[';
constexpr std::size_t PARAMETERS_START = 2;  // after ESC and the introducer

bool is_digit(BYTE b) { return b >= '0' && b <= '9'; }

DecodeResult drop(std::size_t length, Dropping then = Dropping::nothing) {
  return {DecodeStatus::drop, length, {}, then};
}

// The sequence ends early where rxvt ends a code with '$' (Shift held), which the grammar would
// take for an intermediate byte; beyond the bound it is no key, and the grammar's rule holds.
std::optional<SequenceExtent> rxvt_shifted_extent(std::span<const BYTE> bytes) {
  std::size_t i = PARAMETERS_START;
  while (i < bytes.size() && is_digit(bytes[i])) ++i;
  if (i == PARAMETERS_START || i == bytes.size() || bytes[i] != '$') return std::nullopt;
  if (i + 1 > MAX_KEY_SEQUENCE) return std::nullopt;
  return SequenceExtent{Extent::complete, i + 1};
}

// The stroke of an event type: 1 press and 2 repeat give a press, 3 a release.
std::optional<KeyStroke> stroke_of(std::uint32_t event, KeyStroke when_absent) {
  switch (event) {
    case 0: return when_absent;
    case 1:
    case 2: return KeyStroke::press;
    case 3: return KeyStroke::release;
    default: return std::nullopt;
  }
}

struct NumberedKey {
  std::uint32_t code;
  NamedKey key;
};

// The keys of CSI n ~ (and of rxvt's CSI n $, n ^ and n @): the VT220 numbers, with rxvt's 7
// and 8 for Home and End; the gaps in the function keys' numbers are the VT220's own.
const NumberedKey NUMBERED_KEYS[] = {
    {1, KEY_HOME},           {2, KEY_INSERT},
    {3, KEY_DELETE},         {4, KEY_END},
    {5, KEY_PAGE_UP},        {6, KEY_PAGE_DOWN},
    {7, KEY_HOME},           {8, KEY_END},
    {11, FUNCTION_KEYS[0]},  {12, FUNCTION_KEYS[1]},
    {13, FUNCTION_KEYS[2]},  {14, FUNCTION_KEYS[3]},
    {15, FUNCTION_KEYS[4]},  {17, FUNCTION_KEYS[5]},
    {18, FUNCTION_KEYS[6]},  {19, FUNCTION_KEYS[7]},
    {20, FUNCTION_KEYS[8]},  {21, FUNCTION_KEYS[9]},
    {23, FUNCTION_KEYS[10]}, {24, FUNCTION_KEYS[11]},
};

// Codes with no key, the bracketed-paste markers among them, give nullopt.
std::optional<NamedKey> numbered_key(std::uint32_t code) {
  for (const NumberedKey& k : NUMBERED_KEYS)
    if (k.code == code) return k.key;
  return std::nullopt;
}

const NamedKey ARROWS[4] = {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT};

// The keys of the final letters that CSI and SS3 share.
std::optional<NamedKey> lettered_key(BYTE final) {
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D': return ARROWS[final - 'A'];
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'E': return KEYPAD_BEGIN;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return FUNCTION_KEYS[final - 'P'];
    default: return std::nullopt;
  }
}

DecodedKey classic(const NamedKey& key, DWORD state) {
  return named_key_event(key, state, KeyStroke::press_and_release);
}

// A key of a CSI sequence, with the modifiers that its final byte stands for.
struct ImpliedKey {
  NamedKey key;
  DWORD state = 0;
};

std::optional<ImpliedKey> implied(std::optional<NamedKey> key, DWORD state) {
  return key ? std::optional(ImpliedKey{*key, state}) : std::nullopt;
}

std::optional<ImpliedKey> csi_named_key(BYTE final, std::uint32_t first) {
  switch (final) {
    case '~': return implied(numbered_key(first), 0);
    case '$': return implied(numbered_key(first), SHIFT_PRESSED);  // rxvt's modified forms
    case '^': return implied(numbered_key(first), LEFT_CTRL_PRESSED);
    case '@': return implied(numbered_key(first), LEFT_CTRL_PRESSED | SHIFT_PRESSED);
    case 'a':
    case 'b':
    case 'c':
    case 'd': return ImpliedKey{ARROWS[final - 'a'], SHIFT_PRESSED};
    case 'Z': return ImpliedKey{KEY_TAB, SHIFT_PRESSED};
    default: break;
  }
  if (first > 1) return std::nullopt;  // a letter's number is 1, there to hold the modifiers
  if (final == 'G') return ImpliedKey{KEYPAD_BEGIN};  // the Linux console's keypad 5
  return implied(lettered_key(final), 0);
}

// The parameters are the key's number, then its modifiers with the event type as a part.
std::optional<DecodedKey> csi_key(BYTE final, const Parameters& p) {
  const std::uint32_t first = p.value[0][0], event = p.value[1][1];
  const DWORD state = modifier_state(p.value[1][0]);
  if (final == 'u') {
    const std::optional<KeyStroke> stroke = stroke_of(event, KeyStroke::press);
    return stroke ? protocol_key(first, state, *stroke) : std::nullopt;
  }
  const std::optional<ImpliedKey> key = csi_named_key(final, first);
  const std::optional<KeyStroke> stroke = stroke_of(event, KeyStroke::press_and_release);
  if (!key || !stroke) return std::nullopt;
  return named_key_event(key->key, state | key->state, *stroke);
}

// SS3 sequences carry no parameters: the final byte is the key.
std::optional<DecodedKey> ss3_key(BYTE final) {
  constexpr BYTE FIRST_DIGIT = 'p', LAST_DIGIT = 'y';
  if (final >= FIRST_DIGIT && final <= LAST_DIGIT)
    return classic(KEYPAD_DIGITS[final - FIRST_DIGIT], NUMLOCK_ON);
  switch (final) {
    case 'M': return classic(KEYPAD_ENTER, 0);
    case 'j': return classic(KEYPAD_MULTIPLY, 0);
    case 'k': return classic(KEYPAD_ADD, 0);
    case 'l': return classic(KEYPAD_SEPARATOR, 0);
    case 'm': return classic(KEYPAD_SUBTRACT, 0);
    case 'n': return classic(KEYPAD_DECIMAL, 0);
    case 'o': return classic(KEYPAD_DIVIDE, 0);
    case 'X': return typed_key_event('=');  // the keypad's equals sign, which a PC has not
    case 'a':
    case 'b':
    case 'c':
    case 'd': return classic(ARROWS[final - 'a'], LEFT_CTRL_PRESSED);  // rxvt's Ctrl forms
    default: break;
  }
  const std::optional<NamedKey> key = lettered_key(final);
  return key ? std::optional(classic(*key, 0)) : std::nullopt;
}

// The Linux console's F1..F5: CSI [ A to CSI [ E.
DecodeResult linux_function_key(std::span<const BYTE> bytes) {
  constexpr std::size_t LENGTH = 4;
  if (bytes.size() < LENGTH) return {DecodeStatus::need_more, 0, {}};
  const BYTE final = bytes[LENGTH - 1];
  if (final >= 'A' && final <= 'E')
    return {DecodeStatus::key, LENGTH, classic(FUNCTION_KEYS[final - 'A'], 0)};
  return drop(is_final(final) ? LENGTH : LENGTH - 1);
}

}  // namespace

DecodeResult decode_control_sequence(std::span<const BYTE> bytes) {
  const bool csi = bytes[1] == CSI_INTRODUCER;
  if (csi && bytes.size() > PARAMETERS_START && bytes[PARAMETERS_START] == CSI_INTRODUCER)
    return linux_function_key(bytes);
  std::optional<SequenceExtent> extent = csi ? rxvt_shifted_extent(bytes) : std::nullopt;
  if (!extent) extent = sequence_extent(bytes, PARAMETERS_START);
  switch (extent->kind) {
    case Extent::incomplete:
      return bytes.size() < MAX_KEY_SEQUENCE ? DecodeResult{DecodeStatus::need_more, 0, {}}
                                             : drop(bytes.size(), Dropping::sequence);
    case Extent::malformed:
    case Extent::broken: return drop(extent->length);
    case Extent::complete: break;
  }
  const std::size_t length = extent->length;
  if (length > MAX_KEY_SEQUENCE) return drop(length);
  const BYTE final = bytes[length - 1];
  const std::span<const BYTE> between =
      bytes.subspan(PARAMETERS_START, length - 1 - PARAMETERS_START);
  std::optional<DecodedKey> key;
  if (!csi) {
    if (between.empty()) key = ss3_key(final);
  } else if (const std::optional<Parameters> parameters = parse_parameters(between)) {
    key = csi_key(final, *parameters);
  }
  return key ? DecodeResult{DecodeStatus::key, length, *key} : drop(length);
}

DWORD modifier_state(std::uint32_t modifiers) {
  struct Bit {
    std::uint32_t bit;
    DWORD state;
  };
  // Super, hyper and meta (and the classic meta bit 8) have no place on a Windows console.
  constexpr Bit BITS[] = {{1, SHIFT_PRESSED},
                          {2, LEFT_ALT_PRESSED},
                          {4, LEFT_CTRL_PRESSED},
                          {64, CAPSLOCK_ON},
                          {128, NUMLOCK_ON}};
  if (modifiers == 0) return 0;
  DWORD state = 0;
  for (const Bit& b : BITS)
    if ((modifiers - 1) & b.bit) state |= b.state;
  return state;
}
