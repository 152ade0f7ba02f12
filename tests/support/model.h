// Helpers for tests on the console model: key events, and reading the screen back.
#pragma once

#include <string>
#include <vector>

#include "platform/control_bytes.h"
#include "platform/posix/console_model/console_model.h"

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

inline const Key ENTER{VK_RETURN, SCAN_ENTER, CR};
inline const Key KEYPAD_ENTER{VK_RETURN, SCAN_ENTER, CR, ENHANCED_KEY};
inline const Key KEYPAD_SLASH{VK_DIVIDE, SCAN_SLASH, '/', ENHANCED_KEY};
inline const Key BACKSPACE_KEY{VK_BACK, SCAN_BACKSPACE, BS};
inline const Key ESC_KEY{VK_ESCAPE, SCAN_ESCAPE, ESC};
inline const Key HOME{VK_HOME, SCAN_HOME, 0, ENHANCED_KEY};
inline const Key END{VK_END, SCAN_END, 0, ENHANCED_KEY};
inline const Key LEFT{VK_LEFT, SCAN_LEFT, 0, ENHANCED_KEY};
inline const Key RIGHT{VK_RIGHT, SCAN_RIGHT, 0, ENHANCED_KEY};
inline const Key SHIFT_LEFT{VK_LEFT, SCAN_LEFT, 0, ENHANCED_KEY | SHIFT_PRESSED};
inline const Key CTRL_LEFT{VK_LEFT, SCAN_LEFT, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED};
inline const Key ALT_ENTER{VK_RETURN, SCAN_ENTER, CR, LEFT_ALT_PRESSED};
inline const Key TAB_KEY{VK_TAB, SCAN_TAB, TAB};
inline const Key SHIFT_TAB{VK_TAB, SCAN_TAB, TAB, SHIFT_PRESSED};
inline const Key F1{VK_F1, SCAN_F1, 0};

// The key that types c on a US layout (scan codes of the main block).
inline Key char_key(unsigned char c) {
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
  static const WORD first_scan[] = {SCAN_1, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (rows[r][i] == c)
        return {static_cast<WORD>(c >= 'a' ? c - 32 : c), static_cast<WORD>(first_scan[r] + i), c};
  return {static_cast<WORD>(c), static_cast<WORD>(c == ' ' ? SCAN_SPACE : 0), c};
}

// Ctrl+Z, the key that types the end-of-input byte.
inline const Key CTRL_Z_KEY{'Z', char_key('z').scan, CTRL_Z, LEFT_CTRL_PRESSED};

inline void press(std::vector<INPUT_RECORD>& events, const Key& k) {
  events.push_back(key_event(true, k.vk, k.scan, k.ch, k.state));
  events.push_back(key_event(false, k.vk, k.scan, k.ch, k.state));
}

inline void type(std::vector<INPUT_RECORD>& events, const std::string& text) {
  for (unsigned char c : text) press(events, char_key(c));
}

// Alt held while digits are typed on the numeric keypad, then released.
inline void alt_keypad(std::vector<INPUT_RECORD>& events, const std::string& digits) {
  events.push_back(key_event(true, VK_MENU, SCAN_ALT, 0, LEFT_ALT_PRESSED));
  for (char d : digits) {
    const WORD scan = KEYPAD_DIGIT_SCAN_CODES[d - '0'];
    events.push_back(key_event(true, VK_NUMPAD0 + (d - '0'), scan, 0, LEFT_ALT_PRESSED));
    events.push_back(key_event(false, VK_NUMPAD0 + (d - '0'), scan, 0, LEFT_ALT_PRESSED));
  }
  events.push_back(key_event(false, VK_MENU, SCAN_ALT, 0, 0));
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
