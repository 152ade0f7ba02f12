// The key codes of the progressive keyboard protocol (CSI code u) as console keys: text keys by
// their unshifted character, and the functional keys from the private-use codes.
#include "platform/posix/keys/key_layout.h"
#include "platform/posix/keys/sequences.h"

namespace {

constexpr std::uint32_t KP_0 = 57399, KP_EQUAL = 57415;
constexpr std::uint32_t LEFT_SHIFT = 57441, LEFT_CTRL = 57442, LEFT_ALT = 57443;
constexpr std::uint32_t RIGHT_SHIFT = 57447, RIGHT_CTRL = 57448, RIGHT_ALT = 57449;
// The protocol's functional keys take the private-use codes; no text key has one of these.
constexpr std::uint32_t FIRST_FUNCTIONAL = 57344, LAST_FUNCTIONAL = 63743;
constexpr std::uint32_t FIRST_SURROGATE = 0xD800, LAST_SURROGATE = 0xDFFF;
constexpr std::uint32_t LAST_CODE_POINT = 0x10FFFF;

struct ProtocolKey {
  std::uint32_t code;
  NamedKey key;
};

// The keypad's navigation keys are those of Num Lock off, without the cursor block's enhanced
// bit; super, hyper and meta have no console key and are left out.
constexpr ProtocolKey FUNCTIONAL_KEYS[] = {
    {9, KEY_TAB},
    {10, KEY_ENTER},  // the Linefeed key, as a classic terminal's LF
    {13, KEY_ENTER},
    {27, KEY_ESCAPE},
    {127, KEY_BACKSPACE},
    {57358, {VK_CAPITAL, SCAN_CAPS_LOCK}},                     // Caps Lock
    {57359, {VK_SCROLL, SCAN_SCROLL_LOCK}},                    // Scroll Lock
    {57360, {VK_NUMLOCK, SCAN_NUM_LOCK, 0, 0, ENHANCED_KEY}},  // Num Lock
    {57409, KEYPAD_DECIMAL},
    {57410, KEYPAD_DIVIDE},
    {57411, KEYPAD_MULTIPLY},
    {57412, KEYPAD_SUBTRACT},
    {57413, KEYPAD_ADD},
    {57414, KEYPAD_ENTER},
    {57416, KEYPAD_SEPARATOR},
    {57417, {VK_LEFT, SCAN_LEFT}},       // keypad Left
    {57418, {VK_RIGHT, SCAN_RIGHT}},     // keypad Right
    {57419, {VK_UP, SCAN_UP}},           // keypad Up
    {57420, {VK_DOWN, SCAN_DOWN}},       // keypad Down
    {57421, {VK_PRIOR, SCAN_PAGE_UP}},   // keypad PgUp
    {57422, {VK_NEXT, SCAN_PAGE_DOWN}},  // keypad PgDn
    {57423, {VK_HOME, SCAN_HOME}},       // keypad Home
    {57424, {VK_END, SCAN_END}},         // keypad End
    {57425, {VK_INSERT, SCAN_INSERT}},   // keypad Insert
    {57426, {VK_DELETE, SCAN_DELETE}},   // keypad Delete
    {57427, KEYPAD_BEGIN},
    {LEFT_SHIFT, {VK_SHIFT, SCAN_LEFT_SHIFT}},
    {LEFT_CTRL, {VK_CONTROL, SCAN_CONTROL}},
    {LEFT_ALT, {VK_MENU, SCAN_ALT}},
    {RIGHT_SHIFT, {VK_SHIFT, SCAN_RIGHT_SHIFT}},
    {RIGHT_CTRL, {VK_CONTROL, SCAN_CONTROL, 0, 0, ENHANCED_KEY}},
    {RIGHT_ALT, {VK_MENU, SCAN_ALT, 0, 0, ENHANCED_KEY}},
};

bool is_text(std::uint32_t code) {
  if (code < ' ' || code > LAST_CODE_POINT) return false;
  if (code >= FIRST_SURROGATE && code <= LAST_SURROGATE) return false;
  return code < FIRST_FUNCTIONAL || code > LAST_FUNCTIONAL;
}

struct ModifierKey {
  std::uint32_t code;
  DWORD reported;  // the protocol gives no side: a held modifier comes as its left key's bit
  DWORD own;
};

constexpr ModifierKey MODIFIER_KEYS[] = {
    {LEFT_SHIFT, SHIFT_PRESSED, SHIFT_PRESSED},
    {RIGHT_SHIFT, SHIFT_PRESSED, SHIFT_PRESSED},
    {LEFT_CTRL, LEFT_CTRL_PRESSED, LEFT_CTRL_PRESSED},
    {RIGHT_CTRL, LEFT_CTRL_PRESSED, RIGHT_CTRL_PRESSED},
    {LEFT_ALT, LEFT_ALT_PRESSED, LEFT_ALT_PRESSED},
    {RIGHT_ALT, LEFT_ALT_PRESSED, RIGHT_ALT_PRESSED},
};

// A modifier key's own event carries the state after it, as a console reports it: its own bit
// while it is down, none once it is up. Terminals differ on whether the bit is in the event.
DWORD own_state(std::uint32_t code, DWORD state, KeyStroke stroke) {
  for (const ModifierKey& m : MODIFIER_KEYS) {
    if (m.code != code) continue;
    state &= ~m.reported;
    return stroke == KeyStroke::release ? state : state | m.own;
  }
  return state;
}

}  // namespace

std::optional<DecodedKey> protocol_key(std::uint32_t code, DWORD state, KeyStroke stroke) {
  if (code >= KP_0 && code < KP_0 + 10)
    return named_key_event(KEYPAD_DIGITS[code - KP_0], state, stroke);
  if (code == KP_EQUAL) return text_key_event('=', state, stroke);
  for (const ProtocolKey& k : FUNCTIONAL_KEYS)
    if (k.code == code) return named_key_event(k.key, own_state(code, state, stroke), stroke);
  if (is_text(code)) return text_key_event(code, state, stroke);
  return std::nullopt;
}
