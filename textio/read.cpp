// Reading from an input stream: number tokens, ends of reads and ends of lines.
#include "platform/control_bytes.h"
#include "realtext/real_text.h"
#include "textio/textrec.h"

namespace product {

namespace {

bool used_up(const TEXTREC& t) { return t.BUFFERPOS >= t.BUFFEREND; }

bool ctrl_z_at_read_position(const TEXTREC& t) {
  return CTRLZMARKSEOF && t.BUFFERPTR[t.BUFFERPOS] == CTRL_Z;
}

// Bytes 0 to 32 all count as blanks: space, tab, CR, LF and every other control byte.
bool blank_at_read_position(const TEXTREC& t) { return t.BUFFERPTR[t.BUFFERPOS] <= BLANK; }

}  // namespace

bool CHECKREAD(TEXTREC& t) {
  if (INOUTRES != 0) return false;
  switch (t.MODE) {
    case MODE_INPUT:
      if (used_up(t)) t.TRANSFERPROC(t);
      return true;
    case MODE_OUTPUT: INOUTRES = IO_NOT_OPEN_FOR_INPUT; return false;
    default: INOUTRES = IO_NOT_OPEN; return false;
  }
}

// Takes one byte into token (while it has room) and refills at once when that used the buffer
// up, so that a token can run on into the next refill.
bool NEXTCHAR(TEXTREC& t, ShortString<255>& token, int capacity) {
  if (used_up(t) || ctrl_z_at_read_position(t)) return false;
  if (token.length() < capacity) token.push_back(t.BUFFERPTR[t.BUFFERPOS]);
  if (++t.BUFFERPOS >= t.BUFFEREND) t.TRANSFERPROC(t);
  return true;
}

bool IGNORESPACES(TEXTREC& t) {
  if (used_up(t) || ctrl_z_at_read_position(t)) return false;
  ShortString<255> scratch;
  while (blank_at_read_position(t)) {
    NEXTCHAR(t, scratch, 0);
    if (used_up(t) || ctrl_z_at_read_position(t)) return true;
  }
  return true;
}

void READNUMERIC(TEXTREC& t, ShortString<255>& token, int capacity) {
  while (NEXTCHAR(t, token, capacity)) {
    if (token.length() == capacity) return;
    if (!used_up(t) && blank_at_read_position(t)) return;
  }
}

float80::Extended read_real_token(TEXTREC& t) {
  float80::Extended value = 0;
  if (!CHECKREAD(t)) return value;
  ShortString<255> token;
  if (IGNORESPACES(t)) {
    if (used_up(t)) return value;  // the blanks ran into the end of input
    READNUMERIC(t, token, token.capacity());
  }
  std::int32_t position;
  value = VAL_REAL(token, position);
  if (position != 0) INOUTRES = IO_INVALID_NUMBER;
  return value;
}

void READEND(TEXTREC& t) {
  if (t.FLUSHPROC) t.FLUSHPROC(t);
}

// A line ends at LF, CR LF or a lone CR; a CR at the end of the buffer makes the stream refill
// to see whether an LF follows.
void READLINEEND(TEXTREC& t) {
  if (!CHECKREAD(t)) return;
  if (used_up(t)) {
    if (t.FLUSHPROC) t.FLUSHPROC(t);
    return;
  }
  if (ctrl_z_at_read_position(t)) return;
  for (;;) {
    const std::uint8_t c = t.BUFFERPTR[t.BUFFERPOS++];
    if (c == LF) return;
    if (used_up(t)) {
      t.TRANSFERPROC(t);
      if (used_up(t)) {
        if (t.FLUSHPROC) t.FLUSHPROC(t);
        return;
      }
    }
    if (ctrl_z_at_read_position(t)) return;
    if (c == CR) {
      if (t.BUFFERPTR[t.BUFFERPOS] == LF) ++t.BUFFERPOS;
      return;
    }
  }
}

}  // namespace product
