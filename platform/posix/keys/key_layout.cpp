// The character keys of the US layout with the Russian letters on them, and the characters a
// key gives with Shift, Caps Lock and Ctrl.
#include "platform/posix/keys/key_layout.h"

namespace {

// Turns characters and named keys into the key events a console would report. One table holds the
// layout: character_key searches it for the key that types a character, and two functions build
// events from what it finds. typed_key_event starts from the finished character and infers Shift,
// while text_key_event starts from the unshifted character and a given state and works out the
// character. Characters outside the table go to unknown_key_event.
constexpr DWORD ANY_CTRL = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

struct LayoutRow {
  WORD virtual_key;
  WORD scan_code;
  char32_t alone, shifted;
  char32_t russian;  // the lower-case Russian letter on the key, or 0
};

// No character stands in two rows, so the order of the rows changes no lookup.
constexpr LayoutRow LAYOUT[] = {
    {VK_OEM_3, 0x29, '`', '~', U'ё'},
    {'1', 0x02, '1', '!', 0},
    {'2', 0x03, '2', '@', 0},
    {'3', 0x04, '3', '#', 0},
    {'4', 0x05, '4', '$', 0},
    {'5', 0x06, '5', '%', 0},
    {'6', 0x07, '6', '^', 0},
    {'7', 0x08, '7', '&', 0},
    {'8', 0x09, '8', '*', 0},
    {'9', 0x0A, '9', '(', 0},
    {'0', 0x0B, '0', ')', 0},
    {VK_OEM_MINUS, 0x0C, '-', '_', 0},
    {VK_OEM_PLUS, 0x0D, '=', '+', 0},
    {'Q', 0x10, 'q', 'Q', U'й'},
    {'W', 0x11, 'w', 'W', U'ц'},
    {'E', 0x12, 'e', 'E', U'у'},
    {'R', 0x13, 'r', 'R', U'к'},
    {'T', 0x14, 't', 'T', U'е'},
    {'Y', 0x15, 'y', 'Y', U'н'},
    {'U', 0x16, 'u', 'U', U'г'},
    {'I', 0x17, 'i', 'I', U'ш'},
    {'O', 0x18, 'o', 'O', U'щ'},
    {'P', 0x19, 'p', 'P', U'з'},
    {VK_OEM_4, 0x1A, '[', '{', U'х'},
    {VK_OEM_6, 0x1B, ']', '}', U'ъ'},
    {VK_OEM_5, 0x2B, '\\', '|', 0},
    {'A', 0x1E, 'a', 'A', U'ф'},
    {'S', 0x1F, 's', 'S', U'ы'},
    {'D', 0x20, 'd', 'D', U'в'},
    {'F', 0x21, 'f', 'F', U'а'},
    {'G', 0x22, 'g', 'G', U'п'},
    {'H', 0x23, 'h', 'H', U'р'},
    {'J', 0x24, 'j', 'J', U'о'},
    {'K', 0x25, 'k', 'K', U'л'},
    {'L', 0x26, 'l', 'L', U'д'},
    {VK_OEM_1, 0x27, ';', ':', U'ж'},
    {VK_OEM_7, 0x28, '\'', '"', U'э'},
    {'Z', 0x2C, 'z', 'Z', U'я'},
    {'X', 0x2D, 'x', 'X', U'ч'},
    {'C', 0x2E, 'c', 'C', U'с'},
    {'V', 0x2F, 'v', 'V', U'м'},
    {'B', 0x30, 'b', 'B', U'и'},
    {'N', 0x31, 'n', 'N', U'т'},
    {'M', 0x32, 'm', 'M', U'ь'},
    {VK_OEM_COMMA, 0x33, ',', '<', U'б'},
    {VK_OEM_PERIOD, 0x34, '.', '>', U'ю'},
    {VK_OEM_2, 0x35, '/', '?', 0},
    {VK_SPACE, 0x39, ' ', ' ', 0},
};

// Cyrillic capitals: the basic letters and the paired letters of the extended block, whose lower
// case is the odd code point of each pair.
char32_t cyrillic_upper(char32_t c) {
  if (c >= U'а' && c <= U'я') return c - (U'а' - U'А');
  // Here the distance is 0x50, not 0x20: ё (U+0451) becomes Ё (U+0401).
  if (c >= U'ѐ' && c <= U'џ') return c - (U'ѐ' - U'Ѐ');
  // The gap between the two ranges holds signs without case, and just after ҿ the capitals move to
  // odd code points, so neither may be paired this way.
  const bool paired = (c >= U'Ѡ' && c <= U'ҁ') || (c >= U'Ҋ' && c <= U'ҿ');
  return paired && (c & 1) ? c - 1 : c;
}

char32_t shifted_character(char32_t base) {
  for (const LayoutRow& row : LAYOUT)
    if (row.alone == base) return row.shifted;
  // Russian letters are not in the column searched above, so й gets here and becomes Й; a
  // character without a capital comes back unchanged.
  return cyrillic_upper(base);
}

bool is_letter(char32_t base) {
  return (base >= 'a' && base <= 'z') || cyrillic_upper(base) != base;
}

// Ctrl with a letter key gives the control byte of its Latin letter; a few punctuation keys have
// control bytes of their own, alone or with Shift.
char32_t control_character(WORD virtual_key, bool shift) {
  constexpr char32_t FIRST_CONTROL = 1;
  // Tested before Shift, so C gives 3 with Shift or without it.
  if (virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key - 'A' + FIRST_CONTROL;
  if (shift) {
    if (virtual_key == '6') return 0x1E;
    if (virtual_key == VK_OEM_MINUS) return 0x1F;
    return 0;
  }
  switch (virtual_key) {
    case VK_OEM_4: return ESC;
    case VK_OEM_5: return 0x1C;
    case VK_OEM_6: return 0x1D;
    case VK_SPACE: return ' ';
    default: return 0;
  }
}

}  // namespace

DecodedKey named_key_event(const NamedKey& key, DWORD state, KeyStroke stroke) {
  const char32_t character = (state & ANY_CTRL) ? key.control_character : key.character;
  // The key's own bits are added to the caller's, so an arrow key keeps ENHANCED_KEY whatever
  // modifiers are held.
  return {stroke, key.virtual_key, key.scan_code, character, key.state | state};
}

std::optional<CharacterKey> character_key(char32_t character) {
  for (const LayoutRow& row : LAYOUT) {
    // Space stands in both columns; testing this one first reports it without Shift.
    if (row.alone == character) return CharacterKey{row.virtual_key, row.scan_code, false};
    if (row.shifted == character) return CharacterKey{row.virtual_key, row.scan_code, true};
    // Without this skip, character 0 would match the empty column and come out as the 1 key.
    if (row.russian == 0) continue;
    if (row.russian == character) return CharacterKey{row.virtual_key, row.scan_code, false};
    if (cyrillic_upper(row.russian) == character)
      return CharacterKey{row.virtual_key, row.scan_code, true};
  }
  return std::nullopt;
}

DecodedKey unknown_key_event(char32_t character, DWORD state, KeyStroke stroke) {
  return {stroke, 0, SCAN_NO_LAYOUT, character, state};
}

DecodedKey typed_key_event(char32_t character) {
  const std::optional<CharacterKey> key = character_key(character);
  if (!key) return unknown_key_event(character, 0, KeyStroke::press_and_release);
  const DWORD state = key->shifted ? SHIFT_PRESSED : 0;
  return {KeyStroke::press_and_release, key->virtual_key, key->scan_code, character, state};
}

DecodedKey text_key_event(char32_t base, DWORD state, KeyStroke stroke) {
  const bool shift = state & SHIFT_PRESSED;
  // Shift and Caps Lock cancel out on a letter: both together give q, either one gives Q. On the 1
  // key Caps Lock counts for nothing, so only Shift gives an exclamation mark.
  const bool upper = shift != ((state & CAPSLOCK_ON) && is_letter(base));
  char32_t character = upper ? shifted_character(base) : base;
  const std::optional<CharacterKey> key = character_key(base);
  if (!key) return unknown_key_event((state & ANY_CTRL) ? 0 : character, state, stroke);
  // Works from the key, not the character, so Ctrl with the Russian с, which shares the C key,
  // also gives 3.
  if (state & ANY_CTRL) character = control_character(key->virtual_key, shift);
  return {stroke, key->virtual_key, key->scan_code, character, state};
}
