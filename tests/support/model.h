// Helpers for tests on the console model: key events, and reading the screen back.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/console.h"

namespace model {

inline INPUT_RECORD key_event(bool down, WORD vk, WORD scan, unsigned char ch, DWORD state = 0,
                              WORD repeat = 1) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode = scan;
  r.Event.KeyEvent.uChar.AsciiChar = static_cast<CHAR>(ch);
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

// A key pressed and released.
struct Key {
  WORD vk, scan;
  unsigned char ch;
  DWORD state = 0;
};

inline const Key ENTER{0x0D, 0x1C, 13};
inline const Key KEYPAD_ENTER{0x0D, 0x1C, 13, ENHANCED_KEY};
inline const Key KEYPAD_SLASH{0x6F, 0x35, '/', ENHANCED_KEY};
inline const Key BACKSPACE_KEY{0x08, 0x0E, 8};
inline const Key ESC_KEY{0x1B, 0x01, 27};
inline const Key CTRL_Z_KEY{'Z', 0x2C, 26, LEFT_CTRL_PRESSED};
inline const Key HOME{0x24, 0x47, 0, ENHANCED_KEY};
inline const Key END{0x23, 0x4F, 0, ENHANCED_KEY};
inline const Key LEFT{0x25, 0x4B, 0, ENHANCED_KEY};
inline const Key RIGHT{0x27, 0x4D, 0, ENHANCED_KEY};
inline const Key SHIFT_LEFT{0x25, 0x4B, 0, ENHANCED_KEY | SHIFT_PRESSED};
inline const Key CTRL_LEFT{0x25, 0x4B, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED};
inline const Key ALT_ENTER{0x0D, 0x1C, 13, LEFT_ALT_PRESSED};
inline const Key TAB_KEY{0x09, 0x0F, 9};
inline const Key SHIFT_TAB{0x09, 0x0F, 9, SHIFT_PRESSED};
inline const Key F1{0x70, 0x3B, 0};

// The key that types c on a US layout (scan codes of the main block).
inline Key char_key(unsigned char c) {
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
  static const WORD first_scan[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (rows[r][i] == c)
        return {static_cast<WORD>(c >= 'a' ? c - 32 : c), static_cast<WORD>(first_scan[r] + i), c};
  return {static_cast<WORD>(c), static_cast<WORD>(c == ' ' ? 0x39 : 0x00), c};
}

inline void press(std::vector<INPUT_RECORD>& events, const Key& k) {
  events.push_back(key_event(true, k.vk, k.scan, k.ch, k.state));
  events.push_back(key_event(false, k.vk, k.scan, k.ch, k.state));
}

inline void type(std::vector<INPUT_RECORD>& events, const std::string& text) {
  for (unsigned char c : text) press(events, char_key(c));
}

// Alt held while digits are typed on the numeric keypad, then released.
inline void alt_keypad(std::vector<INPUT_RECORD>& events, const std::string& digits) {
  static const WORD scans[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  events.push_back(key_event(true, VK_MENU, 0x38, 0, LEFT_ALT_PRESSED));
  for (char d : digits) {
    WORD scan = scans[d - '0'];
    events.push_back(key_event(true, VK_NUMPAD0 + (d - '0'), scan, 0, LEFT_ALT_PRESSED));
    events.push_back(key_event(false, VK_NUMPAD0 + (d - '0'), scan, 0, LEFT_ALT_PRESSED));
  }
  events.push_back(key_event(false, VK_MENU, 0x38, 0, 0));
}

// The characters of buffer row y from column x0 to x1 (0-based, inclusive).
inline std::u16string row(int y, int x0, int x1) {
  std::u16string s;
  for (int x = x0; x <= x1; ++x) s += posix_console::cell(x, y).Char.UnicodeChar;
  return s;
}

// The row's characters with trailing blanks removed.
inline std::u16string text_of(int y) {
  std::u16string s = row(y, 0, posix_console::size().X - 1);
  s.erase(s.find_last_not_of(u' ') + 1);
  return s;
}

}  // namespace model
