// The keys of a PC keyboard with the US layout, and the Russian letters on the same keys, named
// as a Windows console reports them.
#pragma once

#include <optional>

#include "platform/control_bytes.h"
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

inline constexpr NamedKey KEY_ENTER{VK_RETURN, SCAN_ENTER, CR, LF};
inline constexpr NamedKey KEY_TAB{VK_TAB, SCAN_TAB, TAB};
inline constexpr NamedKey KEY_BACKSPACE{VK_BACK, SCAN_BACKSPACE, BS, DEL};
inline constexpr NamedKey KEY_ESCAPE{VK_ESCAPE, SCAN_ESCAPE, ESC, ESC};
inline constexpr NamedKey KEY_UP{VK_UP, SCAN_UP, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_DOWN{VK_DOWN, SCAN_DOWN, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_RIGHT{VK_RIGHT, SCAN_RIGHT, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_LEFT{VK_LEFT, SCAN_LEFT, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_HOME{VK_HOME, SCAN_HOME, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_END{VK_END, SCAN_END, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_INSERT{VK_INSERT, SCAN_INSERT, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_DELETE{VK_DELETE, SCAN_DELETE, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_PAGE_UP{VK_PRIOR, SCAN_PAGE_UP, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEY_PAGE_DOWN{VK_NEXT, SCAN_PAGE_DOWN, 0, 0, ENHANCED_KEY};
inline constexpr NamedKey KEYPAD_BEGIN{VK_CLEAR, SCAN_KEYPAD_5};  // keypad 5 with Num Lock off
inline constexpr NamedKey KEYPAD_ENTER{VK_RETURN, SCAN_ENTER, CR, LF, ENHANCED_KEY};
inline constexpr NamedKey KEYPAD_DIVIDE{VK_DIVIDE, SCAN_SLASH, '/', 0, ENHANCED_KEY};
inline constexpr NamedKey KEYPAD_MULTIPLY{VK_MULTIPLY, SCAN_KEYPAD_MULTIPLY, '*'};
inline constexpr NamedKey KEYPAD_SUBTRACT{VK_SUBTRACT, SCAN_KEYPAD_SUBTRACT, '-'};
inline constexpr NamedKey KEYPAD_ADD{VK_ADD, SCAN_KEYPAD_ADD, '+'};
inline constexpr NamedKey KEYPAD_DECIMAL{VK_DECIMAL, SCAN_DELETE, '.'};
inline constexpr NamedKey KEYPAD_SEPARATOR{VK_SEPARATOR, SCAN_DELETE, ','};

inline constexpr NamedKey FUNCTION_KEYS[12] = {
    {VK_F1, SCAN_F1},     {VK_F2, SCAN_F1 + 1}, {VK_F3, SCAN_F1 + 2}, {VK_F4, SCAN_F1 + 3},
    {VK_F5, SCAN_F1 + 4}, {VK_F6, SCAN_F1 + 5}, {VK_F7, SCAN_F1 + 6}, {VK_F8, SCAN_F1 + 7},
    {VK_F9, SCAN_F1 + 8}, {VK_F10, SCAN_F10},   {VK_F11, SCAN_F11},   {VK_F12, SCAN_F12},
};
// The digit keys of the keypad, which share their scan codes with the cursor block.
inline constexpr NamedKey KEYPAD_DIGITS[10] = {
    {VK_NUMPAD0, KEYPAD_DIGIT_SCAN_CODES[0], '0'}, {VK_NUMPAD1, KEYPAD_DIGIT_SCAN_CODES[1], '1'},
    {VK_NUMPAD2, KEYPAD_DIGIT_SCAN_CODES[2], '2'}, {VK_NUMPAD3, KEYPAD_DIGIT_SCAN_CODES[3], '3'},
    {VK_NUMPAD4, KEYPAD_DIGIT_SCAN_CODES[4], '4'}, {VK_NUMPAD5, KEYPAD_DIGIT_SCAN_CODES[5], '5'},
    {VK_NUMPAD6, KEYPAD_DIGIT_SCAN_CODES[6], '6'}, {VK_NUMPAD7, KEYPAD_DIGIT_SCAN_CODES[7], '7'},
    {VK_NUMPAD8, KEYPAD_DIGIT_SCAN_CODES[8], '8'}, {VK_NUMPAD9, KEYPAD_DIGIT_SCAN_CODES[9], '9'},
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

// The event of a key that no layout has, typing character with the modifier and lock state.
DecodedKey unknown_key_event(char32_t character, DWORD state, KeyStroke stroke);

// The event of a character key that typed character: Shift held for a shifted character, and a
// key unknown to the layout (virtual key 0) for one that no key types.
DecodedKey typed_key_event(char32_t character);

// The event of the character key whose unshifted character is base, with the modifier and lock
// state: Shift (or Caps Lock, for letters) gives the shifted character, Ctrl the control one.
DecodedKey text_key_event(char32_t base, DWORD state, KeyStroke stroke);
