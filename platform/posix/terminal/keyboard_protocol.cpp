// The progressive keyboard protocol's push and pop, and the signals of the control characters
// that it keeps from the terminal driver.
#include "platform/posix/terminal/keyboard_protocol.h"

#include <termios.h>

#include <csignal>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/answers.h"
#include "platform/posix/terminal/state.h"

namespace {

// Disambiguated keys (1), event types (2) and all keys as escape codes (8).
constexpr char PUSH[] = "\x1b[>11u";
constexpr char POP[] = "\x1b[<u";
constexpr char DEVICE_ATTRIBUTES[] = "\x1b[c";

TerminalState& state = terminal_state;

}  // namespace

void keyboard_protocol_start() {
  state.spoken = 0;
  state.pushed = 0;
}

void keyboard_protocol_spoken() {
  state.spoken = 1;
  keyboard_protocol_resume();
}

// A signal between the write and the flag may pop once too often (which a terminal treats as
// popping everything), but never leaves the flags on.
void keyboard_protocol_pop() {
  if (!state.pushed) return;
  posix_write_all(state.screen_fd, POP, sizeof POP - 1);
  state.pushed = 0;
}

void keyboard_protocol_leave() {
  if (!state.pushed) return;
  keyboard_protocol_pop();
  if (posix_write_all(state.screen_fd, DEVICE_ATTRIBUTES, sizeof DEVICE_ATTRIBUTES - 1))
    drop_until_device_attributes(state.input_fd, now_milliseconds() + ANSWER_MILLISECONDS);
}

void keyboard_protocol_resume() {
  if (!state.spoken || state.pushed) return;
  state.pushed = 1;  // before the write, for the same reason as in the pop
  posix_write_all(state.screen_fd, PUSH, sizeof PUSH - 1);
}

int keyboard_protocol_signal(const DecodedKey& key) {
  const termios& driver = state.saved_modes;  // the signal characters, as they were at the start
  if ((!state.pushed && state.driver_signals) || key.stroke == KeyStroke::release ||
      !(driver.c_lflag & ISIG))
    return 0;
  const struct {
    int index, signal;
  } SIGNAL_CHARACTERS[] = {{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};
  for (const auto& s : SIGNAL_CHARACTERS) {
    const cc_t c = driver.c_cc[s.index];
    if (c != _POSIX_VDISABLE && key.character == c) return s.signal;
  }
  return 0;
}
