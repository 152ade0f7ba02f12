// Writing to an output stream: bytes, blanks, strings, numbers, line ends and flushing.
#include <array>
#include <cstring>

#include "platform/control_bytes.h"
#include "realtext/real_text.h"
#include "textio/decimal.h"
#include "textio/textrec.h"

namespace product {

namespace {

// Every write starts here: nothing while a result is pending, and only on an output stream.
bool writable(TEXTREC& t) {
  if (INOUTRES != 0) return false;
  switch (t.MODE) {
    case MODE_OUTPUT: return true;
    case MODE_INPUT: INOUTRES = IO_NOT_OPEN_FOR_OUTPUT; return false;
    default: INOUTRES = IO_NOT_OPEN; return false;
  }
}

}  // namespace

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
    b.fill(BLANK);
    return b;
  }();
  for (; count > TEXTRECBUFSIZE; count -= TEXTRECBUFSIZE)
    WRITEBUFFER(t, blanks.data(), TEXTRECBUFSIZE);
  WRITEBUFFER(t, blanks.data(), count);
}

// Blanks fill the width in front; a text longer than the width is never cut.
void WRITESTRING(std::int32_t width, TEXTREC& t, const std::uint8_t* text) {
  if (!writable(t)) return;
  if (text[0] < width) WRITEBLANKS(t, width - text[0]);
  WRITEBUFFER(t, text + 1, text[0]);
}

void WRITEUNSIGNED(std::int32_t width, TEXTREC& t, std::uint32_t value) {
  if (INOUTRES != 0) return;
  WRITESTRING(width, t, decimal_digits(value));
}

void WRITEREAL(int realtype, std::int32_t decimals, std::int32_t width, TEXTREC& t,
               float80::Extended value) {
  if (INOUTRES != 0) return;
  ShortString<255> text;
  STR_REAL(width, decimals, value, realtype, text);
  WRITESTRING(width, t, text);
}

// The flush slot makes a written line reach the outside at its end.
void WRITELINEEND(TEXTREC& t) {
  if (!writable(t)) return;
  WRITEBUFFER(t, t.LINEBREAK.text(), t.LINEBREAK.length());
  if (t.FLUSHPROC) t.FLUSHPROC(t);
}

// Writes out the waiting bytes through the transfer slot; the flush slot is not involved.
void FLUSH(TEXTREC& t) {
  if (writable(t)) t.TRANSFERPROC(t);
}

}  // namespace product
