// Setting a stream up and ending it: ASSIGN, OPENTEXT and its two forms, CLOSE.
#include <cstring>

#include "textio/textrec.h"

namespace product {

std::uint16_t INOUTRES = 0;
std::int32_t ERRNO = 0;

namespace {

bool is_open(const TEXTREC& t) { return t.MODE == MODE_INPUT || t.MODE == MODE_OUTPUT; }

// The standard handles outlive every stream on them.
bool is_standard_handle(::HANDLE h) {
  return h == STDINPUTHANDLE || h == STDOUTPUTHANDLE || h == STDERRORHANDLE;
}

void set_linebreak(TEXTREC& t) {
  switch (DEFAULTTEXTLINEBREAKSTYLE) {
    case 0: t.LINEBREAK.assign("\n", 1); break;
    case 2: t.LINEBREAK.assign("\r", 1); break;
    default: t.LINEBREAK.assign("\r\n", 2); break;
  }
}

}  // namespace

// Whatever the record held before, an open buffer included, is forgotten.
void ASSIGN(TEXTREC& t, const std::uint8_t* name) {
  t = TEXTREC{};
  t.HANDLE = UNUSEDHANDLE;
  t.MODE = MODE_CLOSED;
  t.BUFFERSIZE = TEXTRECBUFSIZE;
  t.BUFFERPTR = t.BUFFER;
  t.OPENPROC = FILEOPENFUNC;
  set_linebreak(t);
  std::memcpy(t.NAME, name + 1, name[0]);
}

void OPENTEXT(TEXTREC& t, std::int32_t mode) {
  if (is_open(t))
    CLOSE(t);
  else if (t.MODE != MODE_CLOSED) {
    INOUTRES = IO_NOT_ASSIGNED;
    return;
  }
  t.MODE = mode;
  t.BUFFERPOS = 0;
  t.BUFFEREND = 0;
  t.OPENPROC(t);
  if (INOUTRES != 0) t.MODE = MODE_CLOSED;
}

void REWRITE(TEXTREC& t) {
  if (INOUTRES == 0) OPENTEXT(t, MODE_OUTPUT);
}

void RESET(TEXTREC& t) {
  if (INOUTRES == 0) OPENTEXT(t, MODE_INPUT);
}

void CLOSE(TEXTREC& t) {
  if (INOUTRES != 0) return;
  if (!is_open(t)) {
    INOUTRES = IO_NOT_OPEN;
    return;
  }
  if (t.MODE == MODE_OUTPUT) t.TRANSFERPROC(t);
  if (!is_standard_handle(t.HANDLE)) t.CLOSEPROC(t);
  t.MODE = MODE_CLOSED;
  t.BUFFERPOS = 0;
  t.BUFFEREND = 0;
}

}  // namespace product
