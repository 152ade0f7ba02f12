// The terminal's character set as the locale names it, and the console's characters in it.
#pragma once

#include <cstddef>

#include "platform/posix/terminal/charsets.h"
#include "platform/win32.h"

// UTF-8, or one byte a character in a set of charsets.h, or ASCII alone (no charset).
struct TerminalEncoding {
  bool utf8 = true;
  const Charset* charset = nullptr;
};

// The encoding that a CODESET name stands for; a name we have no table for means ASCII.
TerminalEncoding encoding_of_codeset(const char* name);

// The encoding of the locale that the environment selects for characters, picked once at the
// attach: after that a character costs a lookup in its set's table.
TerminalEncoding locale_encoding();

// The most bytes one character needs.
inline constexpr std::size_t MAX_CHARACTER_BYTES = 3;

// Writes the bytes that show the cell character ch into out and gives their count. Control
// characters show as the glyphs a PC console gives them (U+0000 as a blank); a character
// the encoding lacks shows as "?". Never writes a byte that a terminal would act on: the C1
// controls show as "?" too, and a byte from 0x80 to 0x9F goes out only where the set has a
// printable character for it (KOI8-R's box drawing, the capitals of 866), which a terminal
// set to that set shows.
std::size_t encode_cell(TerminalEncoding encoding, WCHAR ch, char* out);

// The character that a byte from a terminal with a single-byte encoding stands for; "?" for
// a byte beyond ASCII that the set has no character for (every one, for ASCII alone).
WCHAR decode_terminal_byte(TerminalEncoding encoding, BYTE byte);
