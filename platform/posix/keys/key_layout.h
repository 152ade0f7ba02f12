// The keys of a PC keyboard with the US layout, and the Russian letters on the same keys, named
// as a Windows console reports them.
#pragma once

#include <optional>

#include "platform/posix/keys/keys.h"

// A key that is not a character key of the layout: what it types alone and with Ctrl, and the
// state bits it always carries.
struct NamedKey {
  WORD virtual_key;
  WORD scan_code;
  char32_t character = 0;
  char32_t control_character = 0;
  DWORD state = 0;
};

inline constexpr NamedKey KEY_ENTER{VK_RETURN, 0x1C, 13, 10};
inline constexpr NamedKey KEY_TAB{VK_TAB, 0x0F, 9};
inline constexpr NamedKey KEY_BACKSPACE{VK_BACK, 0x0E, 8, 0x7F};
inline constexpr NamedKey KEY_ESCAPE{VK_ESCAPE, 0x01, 27, 27};
inline constexpr NamedKey KEY_UP{VK_UP, 0x48, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_DOWN{VK_DOWN, 0x50, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_RIGHT{VK_RIGHT, 0x4D, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_LEFT{VK_LEFT, 0x4B, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_HOME{VK_HOME, 0x47, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_END{VK_END, 0x4F, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_INSERT{VK_INSERT, 0x52, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_DELETE{VK_DELETE, 0x53, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_PAGE_UP{VK_PRIOR, 0x49, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_PAGE_DOWN{VK_NEXT, 0x51, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEYPAD_BEGIN{VK_CLEAR, 0x4C};  // keypad 5 with Num Lock off
inline constexpr NamedKey KEYPAD_ENTER{VK_RETURN, 0x1C, 13, 10, ENHANCED_KEY};
inline constexpr NamedKey KEYPAD_DIVIDE{VK_DIVIDE, 0x35, '/', 0, ENHANCED_KEY};
inline constexpr NamedKey KEYPAD_MULTIPLY{VK_MULTIPLY, 0x37, '*'};
inline constexpr NamedKey KEYPAD_SUBTRACT{VK_SUBTRACT, 0x4A, '-'};
inline constexpr NamedKey KEYPAD_ADD{VK_ADD, 0x4E, '+'};
inline constexpr NamedKey KEYPAD_DECIMAL{VK_DECIMAL, 0x53, '.'};
inline constexpr NamedKey KEYPAD_SEPARATOR{VK_SEPARATOR, 0x53, ','};

inline constexpr NamedKey FUNCTION_KEYS[12] = {
    {VK_F1, 0x3B}, {VK_F2, 0x3C}, {VK_F3, 0x3D}, {VK_F4, 0x3E},  {VK_F5, 0x3F},  {VK_F6, 0x40},
    {VK_F7, 0x41}, {VK_F8, 0x42}, {VK_F9, 0x43}, {VK_F10, 0x44}, {VK_F11, 0x57}, {VK_F12, 0x58},
};

// The digit keys of the keypad, which share their scan codes with the cursor block.
inline constexpr NamedKey KEYPAD_DIGITS[10] = {
    {VK_NUMPAD0, 0x52, '0'}, {VK_NUMPAD1, 0x4F, '1'}, {VK_NUMPAD2, 0x50, '2'},
    {VK_NUMPAD3, 0x51, '3'}, {VK_NUMPAD4, 0x4B, '4'}, {VK_NUMPAD5, 0x4C, '5'},
    {VK_NUMPAD6, 0x4D, '6'}, {VK_NUMPAD7, 0x47, '7'}, {VK_NUMPAD8, 0x48, '8'},
    {VK_NUMPAD9, 0x49, '9'},
};

// The event of key with the modifier and lock state; Ctrl picks the key's control character.
DecodedKey named_key_event(const NamedKey& key, DWORD state, KeyStroke stroke);

// The character key that types character alone (shifted false) or with Shift.
struct CharacterKey {
  WORD virtual_key;
  WORD scan_code;
  bool shifted;
};

std::optional<CharacterKey> character_key(char32_t character);

// The scan code of a key whose character no layout has. A real key always has one, and with
// code 0 Alt or Ctrl would make it a special key whose extended code is the next key. No key
// here has 0x72, and REMAPSCANCODE keeps it with every modifier while no other key's code
// becomes it, so such a key is a special key that nothing acts on.
inline constexpr WORD UNKNOWN_KEY_SCAN_CODE = 0x72;

// The event of a key that no layout has, typing character with the modifier and lock state.
DecodedKey unknown_key_event(char32_t character, DWORD state, KeyStroke stroke);

// The event of a character key that typed character: Shift held for a shifted character, and a
// key unknown to the layout (virtual key 0) for one that no key types.
DecodedKey typed_key_event(char32_t character);

// The event of the character key whose unshifted character is base, with the modifier and lock
// state: Shift (or Caps Lock, for letters) gives the shifted character, Ctrl the control one.
DecodedKey text_key_event(char32_t base, DWORD state, KeyStroke stroke);
