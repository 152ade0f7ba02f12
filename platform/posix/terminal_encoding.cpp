// The terminal's character set from the locale's CODESET name, and cell characters in it.
#include "platform/posix/terminal_encoding.h"

#include <langinfo.h>

#include <clocale>

#include "platform/posix/codepages.h"

namespace {

constexpr WCHAR ASCII_END = 0x80, C1_END = 0xA0, DEL = 0x7F, SPACE = 0x20, QUESTION = u'?';

// What a PC console shows for the control characters 0x00 to 0x1F.
constexpr WCHAR CONTROL_GLYPHS[SPACE] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
constexpr WCHAR DEL_GLYPH = u'\u2302';

// Upper case without '-' and '_', so that "utf-8", "UTF8" and "Utf_8" compare equal.
bool same_name(const char* name, const char* plain) {
  for (;; ++name) {
    if (*name == '-' || *name == '_') continue;
    const char c = *name >= 'a' && *name <= 'z' ? static_cast<char>(*name - 'a' + 'A') : *name;
    if (c != *plain) return false;
    if (c == '\0') return true;
    ++plain;
  }
}

WCHAR shown_character(WCHAR ch) {
  if (ch < SPACE) return CONTROL_GLYPHS[ch];
  if (ch == DEL) return DEL_GLYPH;
  if (ch >= ASCII_END && ch < C1_END) return QUESTION;  // C1 controls have no glyph
  return ch;
}

// Half of a pair that stands for a character beyond the first plane; alone it is no character.
bool is_surrogate(WCHAR ch) {
  constexpr WCHAR FIRST_SURROGATE = 0xD800, LAST_SURROGATE = 0xDFFF;
  return ch >= FIRST_SURROGATE && ch <= LAST_SURROGATE;
}

std::size_t utf8(WCHAR ch, char* out) {
  constexpr WCHAR TWO_BYTES = 0x800;
  constexpr unsigned LEAD2 = 0xC0, LEAD3 = 0xE0, CONTINUATION = 0x80, SIX_BITS = 0x3F;
  if (ch < ASCII_END) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < TWO_BYTES) {
    out[0] = static_cast<char>(LEAD2 | (ch >> 6));
    out[1] = static_cast<char>(CONTINUATION | (ch & SIX_BITS));
    return 2;
  }
  out[0] = static_cast<char>(LEAD3 | (ch >> 12));
  out[1] = static_cast<char>(CONTINUATION | ((ch >> 6) & SIX_BITS));
  out[2] = static_cast<char>(CONTINUATION | (ch & SIX_BITS));
  return 3;
}

}  // namespace

TerminalEncoding encoding_of_codeset(const char* name) {
  if (same_name(name, "UTF8")) return {true, 0};
  if (same_name(name, "CP1251") || same_name(name, "WINDOWS1251")) return {false, 1251};
  if (same_name(name, "CP866") || same_name(name, "IBM866")) return {false, 866};
  return {false, 0};
}

TerminalEncoding locale_encoding() {
  std::setlocale(LC_CTYPE, "");
  return encoding_of_codeset(nl_langinfo(CODESET));
}

std::size_t encode_cell(TerminalEncoding encoding, WCHAR ch, char* out) {
  const WCHAR shown = shown_character(ch);
  if (encoding.utf8 && !is_surrogate(shown)) return utf8(shown, out);
  BYTE byte;  // ASCII alone is code page 0, which has no upper half
  if (!codepage_byte(encoding.codepage, shown, byte)) byte = QUESTION;
  out[0] = static_cast<char>(byte);
  return 1;
}

WCHAR decode_terminal_byte(TerminalEncoding encoding, BYTE byte) {
  if (byte < ASCII_END) return byte;
  return encoding.codepage != 0 ? codepage_char(encoding.codepage, byte) : QUESTION;
}
