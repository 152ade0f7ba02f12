// The console model: the process-wide console, a screen buffer of cells with its window, cursor
// and attribute, the code pages, the input event queue and the console's sequential write. It is
// the one source of truth. Whoever shows it or feeds it (the terminal) watches it through
// ConsoleWatcher; without a watcher it lives in memory only, for tests that set it up, queue key
// events and read back the cells.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace posix_console {

// The console of the Russian Windows set-up that the program was written for: 80 by 25 cells,
// grey on black, the console's code page 866 and the system's ANSI code page 1251.
inline constexpr SHORT DEFAULT_WIDTH = 80, DEFAULT_HEIGHT = 25;
inline constexpr WORD DEFAULT_ATTRIBUTE = 0x07;
inline constexpr UINT DEFAULT_CONSOLE_CODEPAGE = 866, DEFAULT_ANSI_CODEPAGE = 1251;

struct Settings {
  SHORT width = DEFAULT_WIDTH, height = DEFAULT_HEIGHT;  // the screen buffer
  SMALL_RECT window = {0, 0, DEFAULT_WIDTH - 1, DEFAULT_HEIGHT - 1};
  WORD attribute = DEFAULT_ATTRIBUTE;
  UINT output_codepage = DEFAULT_CONSOLE_CODEPAGE, input_codepage = DEFAULT_CONSOLE_CODEPAGE;
  UINT ansi_codepage = DEFAULT_ANSI_CODEPAGE;
};

// The largest screen buffer the console holds, and the most input events it keeps waiting.
inline constexpr std::size_t MAX_CELLS = 1 << 20;
inline constexpr std::size_t QUEUE_SIZE = 4096;

// Which standard handles are the console: input is its input buffer, output and error its
// screen buffer.
struct ConsoleHandles {
  bool input = true, output = true, error = true;
};

// Sets up the console with all cells blank in the attribute and makes the chosen standard
// handles its handles. Fails (false) for a buffer larger than MAX_CELLS.
bool attach_model(const Settings& settings, ConsoleHandles handles = {});
bool attached();

// What the console holds now.
CHAR_INFO cell(int x, int y);  // 0-based buffer coordinates
COORD size();
COORD cursor();
UINT output_codepage();

// How many WriteConsoleOutputCharacterA requests have been made since the model was attached.
std::size_t character_requests();

// Key events for ReadConsoleInputA, oldest first; false when the queue is full.
bool push_event(const INPUT_RECORD& event);
std::size_t pending_events();

// What the console tells whoever watches it. Each may be null.
struct ConsoleWatcher {
  void (*rows_changed)(int top, int bottom);  // cells of these rows (0-based) changed
  void (*operation_ended)();                  // the cursor was set, which ends every operation
  void (*input_wanted)();  // the input events are to be counted: the caller is about to wait
};

// From now on the console tells watcher (null: nobody).
void watch(const ConsoleWatcher* watcher);

}  // namespace posix_console

// WriteFile on a console screen buffer: the console's own sequential write. Places the bytes at
// the console cursor in the console's attribute: CR goes to column 0, LF to the start of the
// next row, BS back one column, BEL does nothing; a row wraps at the buffer's right edge and the
// buffer scrolls up at its bottom. The cursor ends after the last byte.
BOOL posix_console_write(HANDLE screen, LPCVOID bytes, DWORD count, LPDWORD written);

// The bytes that the sequential write acts on instead of placing them: CR, LF, BS and BEL.
bool posix_console_control(char c);

// The single-byte code pages the console knows: each byte stands for one Unicode character, and
// the lower half is ASCII in every one of them.
bool codepage_known(UINT codepage);
WCHAR codepage_char(UINT codepage, BYTE byte);
// The byte of character ch in codepage, or false when the code page has none for it.
bool codepage_byte(UINT codepage, WCHAR ch, BYTE& byte);
