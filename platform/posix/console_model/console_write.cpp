// The console's sequential write, built on the console requests so that whatever watches the
// console sees its changes like any other.
#include "platform/control_bytes.h"
#include "platform/posix/console_model/console_model.h"

namespace {

struct Writer {
  HANDLE screen;
  CONSOLE_SCREEN_BUFFER_INFO info;

  COORD& cursor() { return info.dwCursorPosition; }

  // To the start of the next row; at the bottom the whole buffer moves up one row.
  void line_feed() {
    cursor().X = 0;
    if (cursor().Y + 1 < info.dwSize.Y) {
      ++cursor().Y;
      return;
    }
    const SMALL_RECT buffer = {0, 0, static_cast<SHORT>(info.dwSize.X - 1),
                               static_cast<SHORT>(info.dwSize.Y - 1)};
    CHAR_INFO blank{};
    blank.Char.AsciiChar = ' ';
    blank.Attributes = info.wAttributes;
    ScrollConsoleScreenBufferA(screen, &buffer, nullptr, {0, -1}, &blank);
  }

  // Characters up to the right edge go in one request; the row after takes the rest.
  void put(const char* run, DWORD length) {
    while (length > 0) {
      const DWORD room = static_cast<DWORD>(info.dwSize.X - cursor().X);
      const DWORD part = length < room ? length : room;
      DWORD done;
      WriteConsoleOutputCharacterA(screen, run, part, cursor(), &done);
      FillConsoleOutputAttribute(screen, info.wAttributes, part, cursor(), &done);
      cursor().X = static_cast<SHORT>(cursor().X + part);
      if (cursor().X == info.dwSize.X) line_feed();
      run += part;
      length -= part;
    }
  }

  void control(char c) {
    switch (c) {
      case CR: cursor().X = 0; break;
      case LF: line_feed(); break;
      case BS:
        if (cursor().X > 0) --cursor().X;
        break;
      default: break;  // BEL
    }
  }
};

}  // namespace

bool posix_console_control(char c) { return c == CR || c == LF || c == BS || c == BEL; }

BOOL posix_console_write(HANDLE screen, LPCVOID bytes, DWORD count, LPDWORD written) {
  *written = 0;
  Writer w{screen, {}};
  if (!GetConsoleScreenBufferInfo(screen, &w.info)) return FALSE;
  const char* text = static_cast<const char*>(bytes);
  DWORD run = 0;  // start of the characters not yet placed
  for (DWORD i = 0; i < count; ++i) {
    if (!posix_console_control(text[i])) continue;
    w.put(text + run, i - run);
    w.control(text[i]);
    run = i + 1;
  }
  w.put(text + run, count - run);
  SetConsoleCursorPosition(screen, w.cursor());
  *written = count;
  return TRUE;
}
