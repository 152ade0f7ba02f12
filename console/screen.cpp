// Screen output: bytes placed at the tracked cursor, wrapped at the window's right edge and
// scrolled at its bottom; clearing the window and moving the console's cursor.
#include "console/crt.h"

namespace product {

std::uint32_t CURRX, CURRY;

namespace {

// Every request names the standard output handle as it is at that moment.
HANDLE screen() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// 1-based positions become 0-based console coordinates, cut to 16 bits.
COORD cell(std::uint32_t x, std::uint32_t y) {
  return {static_cast<SHORT>(x - 1), static_cast<SHORT>(y - 1)};
}

bool interpreted(std::uint8_t c) { return c == BEL || c == BS || c == LF || c == CR; }

}  // namespace

// Standard output that is not a console gets the bytes as the plain-handle device writes them.
void CRTWRITE(TEXTREC& t) {
  CONSOLE_SCREEN_BUFFER_INFO probe{};
  if (!GetConsoleScreenBufferInfo(screen(), &probe)) {
    FILEWRITEFUNC(t);
    return;
  }
  const UINT saved = begin_operation();
  std::int32_t run = 0;  // start of the pending run
  for (std::int32_t i = 0; i < t.BUFFERPOS; ++i) {
    if (!interpreted(t.BUFFER[i])) continue;
    if (i > run) WRITESTR(t.BUFFER + run, static_cast<std::uint32_t>(i - run));
    WRITECHAR(t.BUFFER[i]);
    run = i + 1;
  }
  if (t.BUFFERPOS > run) WRITESTR(t.BUFFER + run, static_cast<std::uint32_t>(t.BUFFERPOS - run));
  SETSCREENCURSOR(CURRX, CURRY);
  SetConsoleOutputCP(saved);
  t.BUFFERPOS = 0;
}

UINT begin_operation() {
  constexpr UINT CODEPAGE_BITS = 0xFFFF;
  const UINT saved = GetConsoleOutputCP() & CODEPAGE_BITS;
  SetConsoleOutputCP(GetACP());
  GETSCREENCURSOR(CURRX, CURRY);
  return saved;
}

void WRITECHAR(std::uint8_t c) {
  DWORD done;
  switch (c) {
    case BEL: break;
    case BS:
      if (CURRX > WINDMINX) --CURRX;
      break;
    case LF: ++CURRY; break;
    case CR: CURRX = WINDMINX; break;
    default: {
      const WORD attribute = TEXTATTR;
      WriteConsoleOutputCharacterA(screen(), reinterpret_cast<LPCSTR>(&c), 1, cell(CURRX, CURRY),
                                   &done);
      WriteConsoleOutputAttribute(screen(), &attribute, 1, cell(CURRX, CURRY), &done);
      ++CURRX;
    }
  }
  if (CURRX > WINDMAXX) {
    CURRX = WINDMINX;
    ++CURRY;
  }
  while (CURRY > WINDMAXY) {
    REMOVELINE(1);
    --CURRY;
  }
}

// Neither wraps nor scrolls: a run past the right edge leaves CURRX beyond it.
void WRITESTR(const std::uint8_t* run, std::uint32_t length) {
  DWORD done;
  const WORD attribute = TEXTATTR;
  WriteConsoleOutputCharacterA(screen(), reinterpret_cast<LPCSTR>(run), length, cell(CURRX, CURRY),
                               &done);
  for (std::uint32_t i = 0; i < length; ++i)
    WriteConsoleOutputAttribute(screen(), &attribute, 1, cell(CURRX + i, CURRY), &done);
  CURRX += length;
}

// Window line n goes; the lines below move up and the bottom line becomes blanks.
void REMOVELINE(std::uint32_t line) {
  const SMALL_RECT scroll = {static_cast<SHORT>(WINDMINX - 1),
                             static_cast<SHORT>(WINDMINY + line - 1),
                             static_cast<SHORT>(WINDMAXX - 1), static_cast<SHORT>(WINDMAXY - 1)};
  const SMALL_RECT clip = {static_cast<SHORT>(WINDMINX - 1),
                           static_cast<SHORT>(WINDMINY + line - 2),
                           static_cast<SHORT>(WINDMAXX - 1), static_cast<SHORT>(WINDMAXY - 1)};
  CHAR_INFO fill{};
  fill.Char.AsciiChar = BLANK;
  fill.Attributes = TEXTATTR;
  ScrollConsoleScreenBufferA(screen(), &scroll, &clip, cell(WINDMINX, WINDMINY + line - 1), &fill);
}

void CLRSCR() {
  DWORD done;
  const DWORD width = WINDMAXX - WINDMINX + 1;
  for (std::uint32_t row = WINDMINY; row <= WINDMAXY; ++row) {
    FillConsoleOutputAttribute(screen(), TEXTATTR, width, cell(WINDMINX, row), &done);
    FillConsoleOutputCharacterA(screen(), BLANK, width, cell(WINDMINX, row), &done);
  }
  GOTOXY(1, 1);
}

void GOTOXY(std::uint8_t x, std::uint8_t y) { GOTOXY32(x, y); }

// Window-relative; a position outside the window is ignored. The bounds cannot wrap around.
void GOTOXY32(std::uint32_t x, std::uint32_t y) {
  const std::int64_t width = std::int64_t{WINDMAXX} - WINDMINX + 1;
  const std::int64_t height = std::int64_t{WINDMAXY} - WINDMINY + 1;
  if (x == 0 || x > width) return;
  if (y == 0 || y > height) return;
  SETSCREENCURSOR(x + WINDMINX - 1, y + WINDMINY - 1);
}

// A failed request leaves the zeros: column 1, row 1.
void GETSCREENCURSOR(std::uint32_t& x, std::uint32_t& y) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(screen(), &info);
  x = static_cast<std::uint32_t>(info.dwCursorPosition.X + 1);
  y = static_cast<std::uint32_t>(info.dwCursorPosition.Y + 1);
}

void SETSCREENCURSOR(std::uint32_t x, std::uint32_t y) {
  SetConsoleCursorPosition(screen(), cell(x, y));
}

}  // namespace product
