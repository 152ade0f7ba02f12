// Keyboard line input: an echoing line editor that hands over one line ended by CR LF.
#include "console/crt.h"

namespace product {

namespace {

void end_line(TEXTREC& t) {
  WRITECHAR(CR);
  WRITECHAR(LF);
  t.BUFFER[t.BUFFEREND] = CR;
  t.BUFFER[t.BUFFEREND + 1] = LF;
  t.BUFFEREND += 2;
}

// Typing overwrites at the edit position; two bytes always stay free for the line end.
void type(TEXTREC& t, std::uint8_t c) {
  if (t.BUFFERPOS >= t.BUFFERSIZE - 2) return;
  t.BUFFER[t.BUFFERPOS++] = c;
  WRITECHAR(c);
}

void left(TEXTREC& t) {
  if (t.BUFFERPOS == 0) return;
  --t.BUFFERPOS;
  WRITECHAR(BS);
}

void right(TEXTREC& t) {
  if (t.BUFFERPOS >= t.BUFFEREND) return;
  WRITECHAR(t.BUFFER[t.BUFFERPOS++]);
}

void to_end(TEXTREC& t) {
  while (t.BUFFERPOS < t.BUFFEREND) right(t);
}

// Acts on one key; true when it ends the line.
bool ordinary_key(TEXTREC& t, std::uint8_t key) {
  switch (key) {
    case CR: end_line(t); return true;
    case BS:
    case CTRL_S: BACKSPACE(t); return false;
    case ESC:
    case CTRL_Y:
      to_end(t);
      while (t.BUFFEREND > 0) BACKSPACE(t);
      return false;
    case CTRL_Z: return false;
    default: type(t, key); return false;
  }
}

// A special key's extended code is the scan code of the key unmodified.
bool special_key(TEXTREC& t, std::uint8_t code) {
  switch (code) {
    case SCAN_ENTER: end_line(t); return true;
    case SCAN_HOME:
      while (t.BUFFERPOS > 0) left(t);
      return false;
    case SCAN_LEFT: left(t); return false;
    case SCAN_RIGHT: right(t); return false;
    case SCAN_END: to_end(t); return false;
    case SCAN_SLASH: type(t, '/'); return false;
    default: return false;
  }
}

}  // namespace

// Standard input that is not a console is read a refill at a time, without echo.
void CRTREAD(TEXTREC& t) {
  DWORD waiting;
  if (!GetNumberOfConsoleInputEvents(t.HANDLE, &waiting)) {
    FILEREADFUNC(t);
    return;
  }
  const UINT saved = begin_operation();
  t.BUFFERPOS = 0;
  t.BUFFEREND = 0;
  for (bool ended = false; !ended;) {
    if (t.BUFFERPOS > t.BUFFEREND) t.BUFFEREND = t.BUFFERPOS;
    SETSCREENCURSOR(CURRX, CURRY);
    const std::uint8_t key = READKEY();
    ended = key == 0 ? special_key(t, READKEY()) : ordinary_key(t, key);
  }
  SetConsoleOutputCP(saved);
  t.BUFFERPOS = 0;
  SETSCREENCURSOR(CURRX, CURRY);
}

void CRTRETURN(TEXTREC&) {}

// Only at the end of a non-empty line; nothing inside the line is ever deleted.
void BACKSPACE(TEXTREC& t) {
  if (t.BUFFERPOS == 0 || t.BUFFERPOS != t.BUFFEREND) return;
  WRITECHAR(BS);
  WRITECHAR(BLANK);
  WRITECHAR(BS);
  --t.BUFFERPOS;
  --t.BUFFEREND;
}

}  // namespace product
