// The console attached to the process's terminal: its size, which handles it takes, waiting
// on its input and leaving it at the end.
#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/calls.h"
#include "platform/posix/console.h"
#include "platform/posix/keyboard_protocol.h"
#include "platform/posix/terminal_internal.h"

namespace {

constexpr int FALLBACK_WIDTH = 80, FALLBACK_HEIGHT = 25;
constexpr int STD_IN = 0, STD_OUT = 1, STD_ERR = 2;
// Room for keys typed before the terminal has answered the start-up query.
constexpr std::size_t TYPED_AHEAD = 4 * MAX_KEY_SEQUENCE;

int input_fd = -1;

// The screen buffer and the window are the terminal's size, as far as the console holds it.
posix_console::Settings settings_for(int fd) {
  constexpr int MOST_COLUMNS = 0x7FFF;
  winsize size = {};
  int width = FALLBACK_WIDTH, height = FALLBACK_HEIGHT;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width = size.ws_col < MOST_COLUMNS ? size.ws_col : MOST_COLUMNS;
    const int most_rows = static_cast<int>(posix_console::MAX_CELLS / width);
    height = size.ws_row < most_rows ? size.ws_row : most_rows;
  }
  posix_console::Settings s;
  s.width = static_cast<SHORT>(width);
  s.height = static_cast<SHORT>(height);
  s.window = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  return s;
}

}  // namespace

void terminal_attach() {
  static bool done = false;
  if (done || posix_console::attached()) return;
  done = true;
  const bool input = isatty(STD_IN), output = isatty(STD_OUT), error = isatty(STD_ERR);
  const int screen_fd = output ? STD_OUT : error ? STD_ERR : -1;
  if (screen_fd < 0) return;
  // With standard output elsewhere the echo of typed keys would have nowhere to go: standard
  // input then stays a character device read a line at a time, echoed by the terminal.
  const bool keys = input && output;
  if (!posix_console::attach_model(settings_for(screen_fd), {keys, output, error})) return;
  const TerminalEncoding encoding = locale_encoding();
  terminal_mirror_start(screen_fd, encoding);
  terminal_modes_start(screen_fd, keys ? STD_IN : -1);
  if (keys) {
    input_fd = STD_IN;
    BYTE typed[TYPED_AHEAD];
    const std::size_t length = keyboard_protocol_start(STD_IN, screen_fd, typed);
    terminal_input_start(STD_IN, encoding, {typed, length});
  }
}

// A short pause lasts as long as a tick of Windows's default system timer (15.6 ms), which is
// what Sleep(1) gives there, and ends as soon as a key arrives. Waking every millisecond would
// cost an idle program more than one percent of a core for nothing.
bool terminal_wait(DWORD milliseconds) {
  constexpr DWORD TIMER_TICK_MILLISECONDS = 16;
  terminal_flush();
  if (input_fd < 0) return false;
  const DWORD pause =
      milliseconds > TIMER_TICK_MILLISECONDS ? milliseconds : TIMER_TICK_MILLISECONDS;
  pollfd ready = {input_fd, POLLIN, 0};
  if (posix_calls.poll(&ready, 1, static_cast<int>(pause)) != 0) terminal_input_arrived();
  return true;
}

void terminal_leave() {
  terminal_flush();
  keyboard_protocol_leave();
  posix_terminal_restore();
}
