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
  switch (scan) {
    case 0x52: return 0;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    default: return -1;
  }
}

// A key-down event that is a key: it becomes pending, unless Alt makes it a keypad digit.
bool key_down(const KEY_EVENT_RECORD& k) {
  const auto ch = static_cast<std::uint8_t>(k.uChar.AsciiChar);
  const DWORD state = k.dwControlKeyState;
  if (ch == 0 || (state & (ENHANCED_KEY | LEFT_ALT_PRESSED))) {
    SPECIALKEY = true;
    SCANCODE = REMAPSCANCODE(static_cast<std::uint8_t>(k.wVirtualScanCode),
                             static_cast<std::uint8_t>(state));
  } else if (ch == '\t' && (state & SHIFT_PRESSED)) {
    SPECIALKEY = true;
    SCANCODE = 0x0F;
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
  auto in = [scan](int low, int high) { return scan >= low && scan <= high; };
  if (state & ALT) {
    if (in(0x02, 0x0D)) return scan + 0x76;
    if (scan == 0x1C) return 0xA6;
    if (scan == 0x35) return 0xA4;
    if (in(0x3B, 0x44)) return scan + 0x2D;
    if (in(0x47, 0x49) || scan == 0x4B || scan == 0x4D || in(0x4F, 0x53)) return scan + 0x50;
    if (in(0x57, 0x58)) return scan + 0x34;
  } else if (state & CTRL) {
    if (scan == 0x0F) return 0x94;
    if (scan == 0x35) return 0x95;
    if (scan == 0x37) return 0x96;
    if (in(0x3B, 0x44)) return scan + 0x23;
    if (in(0x47, 0x53)) return CTRLKEYPADKEYS[scan - 0x47];
    if (in(0x57, 0x58)) return scan + 0x32;
  } else if (state & SHIFT_PRESSED) {
    if (in(0x3B, 0x44)) return scan + 0x19;
    if (in(0x57, 0x58)) return scan + 0x30;
  } else if (in(0x57, 0x58)) {
    return scan + 0x2E;
  }
  return scan;
}

}  // namespace product
