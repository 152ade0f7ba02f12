// The terminal's character set from the locale's CODESET name, and cell characters in it; the
// single-byte sets are the tables that the build makes with the C library's iconv (charsets.h).
#include "platform/posix/terminal/encoding.h"

#include <langinfo.h>

#include <clocale>

#include "platform/control_bytes.h"

namespace {

constexpr WCHAR ASCII_END = 0x80, C1_END = 0xA0, QUESTION = u'?';

// What a PC console shows for the control characters 0x00 to 0x1F.
constexpr WCHAR CONTROL_GLYPHS[BLANK] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
constexpr WCHAR DEL_GLYPH = u'\u2302';

// Upper case without '-' and '_', so that "utf-8", "UTF8" and "Utf_8" compare equal, and
// "iso8859-5" with "ISO-8859-5".
char plain_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const char* name, const char* known) {
  for (;; ++name, ++known) {
    while (*name == '-' || *name == '_') ++name;
    while (*known == '-' || *known == '_') ++known;
    if (plain_letter(*name) != plain_letter(*known)) return false;
    if (*name == '\0') return true;
  }
}

WCHAR shown_character(WCHAR ch) {
  if (ch < BLANK) return CONTROL_GLYPHS[ch];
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

// The byte of ch in a single-byte set; "?" where the set lacks it (ASCII alone lacks all above).
BYTE single_byte(const Charset* set, WCHAR ch) {
  if (ch < ASCII_END) return static_cast<BYTE>(ch);
  const BYTE byte = set ? charset_byte(*set, ch) : 0;
  return byte != 0 ? byte : QUESTION;
}

const Charset* charset_named(const char* name) {
  for (std::size_t i = 0; i < CHARSET_COUNT; ++i)
    for (const char* const* known = CHARSETS[i].names; *known; ++known)
      if (same_name(name, *known)) return &CHARSETS[i];
  return nullptr;
}

}  // namespace

TerminalEncoding encoding_of_codeset(const char* name) {
  if (same_name(name, "UTF8")) return {true, nullptr};
  return {false, charset_named(name)};
}

TerminalEncoding locale_encoding() {
  std::setlocale(LC_CTYPE, "");
  return encoding_of_codeset(nl_langinfo(CODESET));
}

std::size_t encode_cell(TerminalEncoding encoding, WCHAR ch, char* out) {
  const WCHAR shown = shown_character(ch);
  if (encoding.utf8 && !is_surrogate(shown)) return utf8(shown, out);
  // A lone surrogate is no character: UTF-8 has no charset, so it shows as "?".
  out[0] = static_cast<char>(single_byte(encoding.charset, shown));
  return 1;
}

WCHAR decode_terminal_byte(TerminalEncoding encoding, BYTE byte) {
  if (byte < ASCII_END) return byte;
  const WCHAR ch = encoding.charset ? charset_char(*encoding.charset, byte) : 0;
  return ch != 0 ? ch : QUESTION;
}
