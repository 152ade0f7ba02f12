// The process-wide console: a screen buffer of cells with its window, cursor and attribute,
// the code pages and the input event queue. It is the one source of truth; the model backend
// keeps it in memory only, for tests that set it up, queue key events and read back the cells.
#pragma once

#include <cstddef>

#include "platform/win32.h"

namespace posix_console {

struct Settings {
  SHORT width = 80, height = 25;  // the screen buffer
  SMALL_RECT window = {0, 0, 79, 24};
  WORD attribute = 0x07;
  UINT output_codepage = 866, input_codepage = 866, ansi_codepage = 1251;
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

}  // namespace posix_console
