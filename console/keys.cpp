// The key layer: console key events as key bytes, a special key as 0 and its extended code.
#include "console/crt.h"

namespace product {

std::uint8_t SCANCODE;
bool SPECIALKEY;
bool DOINGNUMCHARS;
std::uint8_t DOINGNUMCODE;

const std::uint8_t CTRLKEYPADKEYS[13] = {0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74,
                                         0x4E, 0x75, 0x91, 0x76, 0x92, 0x93};

namespace {

constexpr DWORD ALT = RIGHT_ALT_PRESSED | LEFT_ALT_PRESSED;
constexpr DWORD CTRL = RIGHT_CTRL_PRESSED | LEFT_CTRL_PRESSED;

bool is_modifier_or_lock(WORD vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL ||
         vk == VK_NUMLOCK || vk == VK_SCROLL;
}

// The digit of a keypad key by its scan code, or -1. The cursor block shares these codes.
int keypad_digit(WORD scan) {
  constexpr int DIGITS = 10;
  for (int digit = 0; digit < DIGITS; ++digit)
    if (KEYPAD_DIGIT_SCAN_CODES[digit] == scan) return digit;
  return -1;
}

// How a special key's code changes with the modifier that decides: the codes first to last
// become code + value, or the one code value, or their entry in CTRLKEYPADKEYS.
enum class Remap { offset, code, ctrl_keypad };

struct RemapRow {
  DWORD modifier;  // ALT, CTRL, SHIFT_PRESSED, or NONE
  WORD first, last;
  Remap how;
  int value;
};

constexpr DWORD NONE = 0;

constexpr RemapRow REMAP_ROWS[] = {
    {ALT, SCAN_1, SCAN_EQUALS, Remap::offset, 0x76},
    {ALT, SCAN_ENTER, SCAN_ENTER, Remap::code, 0xA6},
    {ALT, SCAN_SLASH, SCAN_SLASH, Remap::code, 0xA4},
    {ALT, SCAN_F1, SCAN_F10, Remap::offset, 0x2D},
    {ALT, SCAN_HOME, SCAN_PAGE_UP, Remap::offset, 0x50},
    {ALT, SCAN_LEFT, SCAN_LEFT, Remap::offset, 0x50},
    {ALT, SCAN_RIGHT, SCAN_RIGHT, Remap::offset, 0x50},
    {ALT, SCAN_END, SCAN_DELETE, Remap::offset, 0x50},
    {ALT, SCAN_F11, SCAN_F12, Remap::offset, 0x34},
    {CTRL, SCAN_TAB, SCAN_TAB, Remap::code, 0x94},
    {CTRL, SCAN_SLASH, SCAN_SLASH, Remap::code, 0x95},
    {CTRL, SCAN_KEYPAD_MULTIPLY, SCAN_KEYPAD_MULTIPLY, Remap::code, 0x96},
    {CTRL, SCAN_F1, SCAN_F10, Remap::offset, 0x23},
    {CTRL, SCAN_HOME, SCAN_DELETE, Remap::ctrl_keypad, 0},
    {CTRL, SCAN_F11, SCAN_F12, Remap::offset, 0x32},
    {SHIFT_PRESSED, SCAN_F1, SCAN_F10, Remap::offset, 0x19},
    {SHIFT_PRESSED, SCAN_F11, SCAN_F12, Remap::offset, 0x30},
    {NONE, SCAN_F11, SCAN_F12, Remap::offset, 0x2E},
};

// Of Alt, Ctrl and Shift, the first held decides.
DWORD deciding_modifier(std::uint8_t state) {
  if (state & ALT) return ALT;
  if (state & CTRL) return CTRL;
  if (state & SHIFT_PRESSED) return SHIFT_PRESSED;
  return NONE;
}

// A key-down event that is a key: it becomes pending, unless Alt makes it a keypad digit.
bool key_down(const KEY_EVENT_RECORD& k) {
  const auto ch = static_cast<std::uint8_t>(k.uChar.AsciiChar);
  const DWORD state = k.dwControlKeyState;
  if (ch == 0 || (state & (ENHANCED_KEY | LEFT_ALT_PRESSED))) {
    SPECIALKEY = true;
    SCANCODE = REMAPSCANCODE(static_cast<std::uint8_t>(k.wVirtualScanCode),
                             static_cast<std::uint8_t>(state));
  } else if (ch == TAB && (state & SHIFT_PRESSED)) {
    SPECIALKEY = true;
    SCANCODE = SCAN_TAB;
  } else {
    SPECIALKEY = false;
    SCANCODE = ch;
  }
  const int digit = keypad_digit(k.wVirtualScanCode);
  if ((state & ALT) && digit >= 0) {
    SCANCODE = 0;
    SPECIALKEY = false;
    DOINGNUMCHARS = true;
    DOINGNUMCODE = static_cast<std::uint8_t>(DOINGNUMCODE * 10 + digit);
    return false;
  }
  return true;
}

// Releasing Alt types the Alt+keypad number, when it is above 0.
bool key_up(const KEY_EVENT_RECORD& k) {
  if (k.wVirtualKeyCode != VK_MENU || !DOINGNUMCHARS || DOINGNUMCODE == 0) return false;
  SCANCODE = DOINGNUMCODE;
  DOINGNUMCHARS = false;
  DOINGNUMCODE = 0;
  return true;
}

}  // namespace

// Drains the waiting events until one of them is a key.
bool KEYPRESSED() {
  if (SCANCODE != 0) return true;
  DWORD waiting = 0;
  GetNumberOfConsoleInputEvents(INPUT.HANDLE, &waiting);
  bool found = false;
  while (waiting > 0 && !found) {
    INPUT_RECORD event{};
    DWORD got = 0;
    ReadConsoleInputA(INPUT.HANDLE, &event, 1, &got);
    if (event.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = event.Event.KeyEvent;
      if (!k.bKeyDown)
        found = key_up(k);
      else if (!is_modifier_or_lock(k.wVirtualKeyCode))
        found = key_down(k);
    }
    if (!found) GetNumberOfConsoleInputEvents(INPUT.HANDLE, &waiting);
  }
  return found;
}

std::uint8_t READKEY() {
  while (!KEYPRESSED()) Sleep(1);
  if (SPECIALKEY) {
    SPECIALKEY = false;
    return 0;
  }
  const std::uint8_t key = SCANCODE;
  SCANCODE = 0;
  return key;
}

// Special keys held with Alt, Ctrl or Shift get codes of their own; the first modifier held
// of these three decides.
std::uint8_t REMAPSCANCODE(std::uint8_t scan, std::uint8_t state) {
  const DWORD modifier = deciding_modifier(state);
  for (const RemapRow& row : REMAP_ROWS) {
    if (row.modifier != modifier || scan < row.first || scan > row.last) continue;
    switch (row.how) {
      case Remap::offset: return static_cast<std::uint8_t>(scan + row.value);
      case Remap::code: return static_cast<std::uint8_t>(row.value);
      case Remap::ctrl_keypad: return CTRLKEYPADKEYS[scan - row.first];
    }
  }
  return scan;
}

}  // namespace product
