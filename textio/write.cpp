// Writing to an output stream: bytes, blanks, strings, numbers and line ends.
#include <array>
#include <cstring>

#include "textio/real_text.h"
#include "textio/textrec.h"

// Output longer than the free space goes to the device in pieces of at most BUFFERSIZE bytes; a
// buffer that becomes exactly full waits for the next byte, line end or FLUSH.
void WRITEBUFFER(TEXTREC& t, const void* bytes, std::int32_t count) {
  const auto* src = static_cast<const std::uint8_t*>(bytes);
  std::int32_t free = t.BUFFERSIZE - t.BUFFERPOS;
  while (count > free) {
    std::memcpy(t.BUFFERPTR + t.BUFFERPOS, src, static_cast<std::size_t>(free));
    t.BUFFERPOS += free;
    t.TRANSFERPROC(t);
    src += free;
    count -= free;
    free = t.BUFFERSIZE - t.BUFFERPOS;
  }
  std::memcpy(t.BUFFERPTR + t.BUFFERPOS, src, static_cast<std::size_t>(count));
  t.BUFFERPOS += count;
}

// Written a buffer's worth at a time; the pieces reach the device as one long write's would.
void WRITEBLANKS(TEXTREC& t, std::int32_t count) {
  static constexpr auto blanks = [] {
    std::array<std::uint8_t, TEXTRECBUFSIZE> b{};
    b.fill(' ');
    return b;
  }();
  for (; count > TEXTRECBUFSIZE; count -= TEXTRECBUFSIZE)
    WRITEBUFFER(t, blanks.data(), TEXTRECBUFSIZE);
  WRITEBUFFER(t, blanks.data(), count);
}

void WRITESTRING(std::int32_t width, TEXTREC& t, const std::uint8_t* text) {
  if (INOUTRES != 0) return;
  switch (t.MODE) {
    case MODE_OUTPUT:
      if (text[0] < width) WRITEBLANKS(t, width - text[0]);
      WRITEBUFFER(t, text + 1, text[0]);
      return;
    case MODE_INPUT: INOUTRES = 105; return;
    default: INOUTRES = 103; return;
  }
}

void WRITEUNSIGNED(std::int32_t width, TEXTREC& t, std::uint32_t value) {
  if (INOUTRES != 0) return;
  ShortString<10> digits;
  do {
    digits.insert(static_cast<std::uint8_t>('0' + value % 10), 1, 1);
    value /= 10;
  } while (value != 0);
  WRITESTRING(width, t, digits);
}

void WRITEREAL(int realtype, std::int32_t decimals, std::int32_t width, TEXTREC& t,
               long double value) {
  if (INOUTRES != 0) return;
  ShortString<255> text;
  STR_REAL(width, decimals, value, realtype, text);
  WRITESTRING(width, t, text);
}

void WRITELINEEND(TEXTREC& t) {
  if (INOUTRES != 0) return;
  switch (t.MODE) {
    case MODE_OUTPUT:
      WRITEBUFFER(t, t.LINEBREAK.text(), t.LINEBREAK.length());
      if (t.FLUSHPROC) t.FLUSHPROC(t);
      return;
    case MODE_INPUT: INOUTRES = 105; return;
    default: INOUTRES = 103; return;
  }
}
