// The console attached to the process's terminal: its size, which handles it serves, showing it,
// waiting on its input and leaving it at the end.
#include "platform/posix/terminal/terminal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/posix/console_model/console_model.h"
#include "platform/posix/keys/keys.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/hold.h"
#include "platform/posix/terminal/input.h"
#include "platform/posix/terminal/mirror.h"
#include "platform/posix/terminal/plain_terminal.h"
#include "platform/posix/terminal/question.h"
#include "platform/posix/terminal/signals.h"
#include "platform/posix/terminal/size.h"
#include "platform/posix/terminal/state.h"

namespace {

constexpr int STD_IN = 0, STD_OUT = 1, STD_ERR = 2;
// Room for keys typed before the terminal has told its size.
constexpr std::size_t TYPED_AHEAD = 4 * MAX_KEY_SEQUENCE;

TerminalState& state = terminal_state;

// The screen buffer and the window are the terminal's size, as far as the console holds it:
// each side within a SHORT, whatever a terminal tells or reports (up to 65,535 each way), and
// the rows within the cells at that width.
posix_console::Settings settings_for(TerminalSize size) {
  constexpr int MOST_A_SIDE = std::numeric_limits<SHORT>::max();
  int width = posix_console::DEFAULT_WIDTH, height = posix_console::DEFAULT_HEIGHT;
  if (size.width > 0 && size.height > 0) {
    width = std::min(size.width, MOST_A_SIDE);
    const int most_rows = static_cast<int>(posix_console::MAX_CELLS / width);
    height = std::min({size.height, most_rows, MOST_A_SIDE});
  }
  return {.width = static_cast<SHORT>(width),
          .height = static_cast<SHORT>(height),
          .window = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)}};
}

bool same_terminal(int a, int b) {
  struct stat first, second;
  return posix_calls.fstat(a, &first) == 0 && posix_calls.fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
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

// The terminal has hung up or fails every read and write: the process ends at once, as a
// console program whose window is closed, or by the signal that came with the hangup (or cut
// a write short) if one did. On the way out already, nothing more happens.
void gone() {
  if (state.leaving) return;
  terminal_end_if_signalled();
  terminal_leave();
  terminal_end_if_signalled();
  posix_calls.exit(static_cast<int>(EXIT_TERMINAL_GONE));
}

// A program in the background that wants to read stops until it is the foreground again, as
// the terminal driver would stop it.
void read_input() {
  switch (terminal_take(SIGTTIN)) {
    case Hold::gone: gone(); return;
    case Hold::not_held: return;
    case Hold::held:
      if (!terminal_read_input()) gone();
      return;
  }
}

const posix_console::ConsoleWatcher TERMINAL_WATCHER = {mirror_touch, terminal_flush, read_input};

}  // namespace

void terminal_attach() {
  if (state.attached || posix_console::attached()) return;
  state.attached = true;
  const bool input = posix_calls.isatty(STD_IN), output = posix_calls.isatty(STD_OUT),
             error = posix_calls.isatty(STD_ERR);
  const int screen_fd = output ? STD_OUT : error ? STD_ERR : -1;
  if (screen_fd < 0) return;
  const TerminalEncoding encoding = locale_encoding();
  if (dumb_terminal()) return attach_plain(output, error, encoding);
  // With standard output elsewhere the echo of typed keys would have nowhere to go: standard
  // input then stays a character device read a line at a time, echoed by the terminal.
  const bool keys = input && output;
  TerminalSize size = told_size(screen_fd);
  state.screen_fd = screen_fd;
  state.input_fd = keys ? STD_IN : -1;
  state.encoding = encoding;
  // Keys from one terminal and the screen on another: the answers to a question would come on
  // the screen's terminal, where nobody reads them but its shell.
  state.answers_readable = keys && same_terminal(STD_IN, screen_fd);
  state.measure_size = size.width == 0 && state.answers_readable;
  terminal_hold_start();
  BYTE typed[TYPED_AHEAD];
  MeasuredSize measured;
  if (keys && terminal_is_held()) {
    measured = terminal_question_await_size(typed);
    if (size.width == 0) size = {measured.columns, measured.rows};
  }
  if (!posix_console::attach_model(settings_for(size), {keys, output, error})) return;
  terminal_mirror_start(screen_fd, encoding);
  if (keys) terminal_input_start(STD_IN, encoding, {typed, measured.typed});
}

void terminal_mirror_start(int fd, TerminalEncoding encoding) {
  mirror_start(fd, encoding);
  posix_console::watch(fd >= 0 ? &TERMINAL_WATCHER : nullptr);
}

// A program in the background stops until it is the foreground again, as the terminal driver
// would stop it for a write; on its way out it shows nothing more.
void terminal_flush() {
  Hold hold = terminal_check_signals();
  if (hold == Hold::not_held && !state.leaving && mirror_changed()) hold = terminal_take(SIGTTOU);
  if (hold == Hold::gone) return gone();
  if (hold != Hold::held) return;
  const bool painting = mirror_changed();
  if (!mirror_flush()) return gone();
  if (painting) terminal_input_painted();
}

// A short pause lasts as long as a tick of Windows's default system timer (15.6 ms), which is
// what Sleep(1) gives there, and ends as soon as a key arrives. Waking every millisecond would
// cost an idle program more than one percent of a core for nothing. A program that does not
// hold the terminal does not watch its input. A signal that a handler notes ends the wait at
// once, and one that ends the process ends it here.
bool terminal_wait(DWORD milliseconds) {
  constexpr DWORD TIMER_TICK_MILLISECONDS = 16;
  terminal_flush();
  if (!state.reading) return false;
  const DWORD pause =
      milliseconds > TIMER_TICK_MILLISECONDS ? milliseconds : TIMER_TICK_MILLISECONDS;
  pollfd ready[] = {{terminal_is_held() ? state.input_fd : -1, POLLIN, 0},
                    {terminal_wake_fd(), POLLIN, 0}};
  if (posix_calls.poll(ready, 2, static_cast<int>(pause)) > 0) {
    if (ready[1].revents) terminal_signals_drain();
    terminal_end_if_signalled();
    if (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) gone();
    if (ready[0].revents) terminal_input_arrived();
  }
  return true;
}

void terminal_leave() {
  state.leaving = true;
  terminal_flush();
  const TerminalSignalsHeld guard;
  terminal_give_back();
}
