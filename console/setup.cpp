// Console set-up: the window and attribute captured, the device installed on OUTPUT and INPUT.
#include "console/crt.h"
#include "lifecycle/lifecycle.h"

namespace product {

std::uint32_t WINDMINX, WINDMINY, WINDMAXX, WINDMAXY;
std::uint8_t TEXTATTR;

// Standard output that is not a console leaves the zeros: a window of one cell at 1, 1.
void CRT_INIT() {
  SetActiveWindow(nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info);
  TEXTATTR = static_cast<std::uint8_t>(info.wAttributes);
  WINDMINX = static_cast<std::uint32_t>(info.srWindow.Left + 1);
  WINDMINY = static_cast<std::uint32_t>(info.srWindow.Top + 1);
  WINDMAXX = static_cast<std::uint32_t>(info.srWindow.Right + 1);
  WINDMAXY = static_cast<std::uint32_t>(info.srWindow.Bottom + 1);
  DOINGNUMCHARS = false;
  DOINGNUMCODE = 0;

  ASSIGNCRT(OUTPUT);
  REWRITE(OUTPUT);
  IOCHECK();
  OUTPUT.HANDLE = GetStdHandle(STD_OUTPUT_HANDLE);

  ASSIGNCRT(INPUT);
  RESET(INPUT);
  IOCHECK();
  INPUT.HANDLE = GetStdHandle(STD_INPUT_HANDLE);
}

void ASSIGNCRT(TEXTREC& t) {
  ASSIGN(t, ShortString<0>{});
  t.OPENPROC = CRTOPEN;
}

// Any mode but output opens as input.
void CRTOPEN(TEXTREC& t) {
  if (t.MODE == MODE_OUTPUT) {
    t.TRANSFERPROC = CRTWRITE;
    t.FLUSHPROC = CRTWRITE;
  } else {
    t.MODE = MODE_INPUT;
    t.TRANSFERPROC = CRTREAD;
    t.FLUSHPROC = CRTRETURN;
  }
  t.CLOSEPROC = CRTCLOSE;
}

void CRTCLOSE(TEXTREC& t) { t.MODE = MODE_CLOSED; }

}  // namespace product
