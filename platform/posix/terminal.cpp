// The console attached to the process's terminal: its size, which handles it takes, waiting
// on its input and leaving it at the end.
#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/calls.h"
#include "platform/posix/console.h"
#include "platform/posix/handles.h"
#include "platform/posix/keyboard_protocol.h"
#include "platform/posix/plain_terminal.h"
#include "platform/posix/terminal_internal.h"
#include "platform/posix/terminal_question.h"

namespace {

constexpr int FALLBACK_WIDTH = 80, FALLBACK_HEIGHT = 25;
constexpr int STD_IN = 0, STD_OUT = 1, STD_ERR = 2;
// Room for keys typed before the terminal has told its size.
constexpr std::size_t TYPED_AHEAD = 4 * MAX_KEY_SEQUENCE;

int input_fd = -1;
bool leaving = false;

struct Size {
  int width = 0, height = 0;
};

Size told_size(int fd) {
  winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

// The screen buffer and the window are the terminal's size, as far as the console holds it.
posix_console::Settings settings_for(Size size) {
  constexpr int MOST_COLUMNS = 0x7FFF;
  int width = FALLBACK_WIDTH, height = FALLBACK_HEIGHT;
  if (size.width > 0 && size.height > 0) {
    width = size.width < MOST_COLUMNS ? size.width : MOST_COLUMNS;
    const int most_rows = static_cast<int>(posix_console::MAX_CELLS / width);
    height = size.height < most_rows ? size.height : most_rows;
  }
  posix_console::Settings s;
  s.width = static_cast<SHORT>(width);
  s.height = static_cast<SHORT>(height);
  s.window = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  return s;
}

// A terminal that cannot address the cursor or draw anything but characters.
bool dumb_terminal() {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, "dumb") == 0;
}

// The standard descriptors on the terminal stay plain character devices, in the terminal's own
// line mode; the output ones show the bytes written to them as the console would.
void attach_plain(bool output, bool error, TerminalEncoding encoding) {
  plain_terminal_start(encoding);
  if (output) posix_std_handle(STD_OUT).kind = HandleKind::plain_terminal;
  if (error) posix_std_handle(STD_ERR).kind = HandleKind::plain_terminal;
}

}  // namespace

void terminal_attach() {
  static bool done = false;
  if (done || posix_console::attached()) return;
  done = true;
  const bool input = isatty(STD_IN), output = isatty(STD_OUT), error = isatty(STD_ERR);
  const int screen_fd = output ? STD_OUT : error ? STD_ERR : -1;
  if (screen_fd < 0) return;
  const TerminalEncoding encoding = locale_encoding();
  if (dumb_terminal()) return attach_plain(output, error, encoding);
  // With standard output elsewhere the echo of typed keys would have nowhere to go: standard
  // input then stays a character device read a line at a time, echoed by the terminal.
  const bool keys = input && output;
  terminal_modes_start(screen_fd, keys ? STD_IN : -1);
  Size size = told_size(screen_fd);
  BYTE typed[TYPED_AHEAD];
  MeasuredSize measured;
  if (keys && terminal_held()) {
    keyboard_protocol_start(STD_IN, screen_fd);
    terminal_question_ask(STD_IN, screen_fd, size.width == 0);
    measured = terminal_question_await_size(typed);
    if (size.width == 0) size = {measured.columns, measured.rows};
  }
  if (!posix_console::attach_model(settings_for(size), {keys, output, error})) return;
  terminal_mirror_start(screen_fd, encoding);
  if (keys) {
    input_fd = STD_IN;
    terminal_input_start(STD_IN, encoding, {typed, measured.typed});
  }
}

// A short pause lasts as long as a tick of Windows's default system timer (15.6 ms), which is
// what Sleep(1) gives there, and ends as soon as a key arrives. Waking every millisecond would
// cost an idle program more than one percent of a core for nothing. A program that does not
// hold the terminal does not watch its input.
bool terminal_wait(DWORD milliseconds) {
  constexpr DWORD TIMER_TICK_MILLISECONDS = 16;
  terminal_flush();
  if (input_fd < 0) return false;
  const DWORD pause =
      milliseconds > TIMER_TICK_MILLISECONDS ? milliseconds : TIMER_TICK_MILLISECONDS;
  pollfd ready = {input_fd, POLLIN, 0};
  const nfds_t watched = terminal_held() ? 1 : 0;
  if (posix_calls.poll(&ready, watched, static_cast<int>(pause)) > 0) {
    if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) terminal_gone();
    terminal_input_arrived();
  }
  return true;
}

bool terminal_leaving() { return leaving; }

void terminal_leave() {
  leaving = true;
  terminal_flush();
  if (terminal_held()) {
    keyboard_protocol_leave();
    terminal_question_settle();
  }
  posix_terminal_restore();
}

// On the way out the failures only end what is being sent.
void terminal_gone() {
  if (!leaving) ExitProcess(EXIT_TERMINAL_GONE);
}
