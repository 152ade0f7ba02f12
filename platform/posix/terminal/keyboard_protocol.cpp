// The progressive keyboard protocol's push and pop, and the signals of the control characters
// that it keeps from the terminal driver.
#include "platform/posix/terminal/keyboard_protocol.h"

#include <termios.h>

#include <csignal>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/answers.h"

namespace {

// Disambiguated keys (1), event types (2) and all keys as escape codes (8).
constexpr char PUSH[] = "\x1b[>11u";
constexpr char POP[] = "\x1b[<u";
constexpr char DEVICE_ATTRIBUTES[] = "\x1b[c";

int input = -1, screen = -1;
volatile std::sig_atomic_t spoken = 0, pushed = 0;
termios driver_modes;  // the terminal driver's signal characters, as they were at the start

}  // namespace

void keyboard_protocol_start(int input_fd, int screen_fd) {
  input = input_fd;
  screen = screen_fd;
  spoken = 0;
  pushed = 0;
  posix_calls.tcgetattr(input_fd, &driver_modes);
}

void keyboard_protocol_spoken() {
  spoken = 1;
  keyboard_protocol_resume();
}

// A signal between the write and the flag may pop once too often (which a terminal takes as
// popping everything), but never leaves the flags on.
void keyboard_protocol_pop() {
  if (!pushed) return;
  posix_write_all(screen, POP, sizeof POP - 1);
  pushed = 0;
}

void keyboard_protocol_leave() {
  if (!pushed) return;
  keyboard_protocol_pop();
  posix_write_all(screen, DEVICE_ATTRIBUTES, sizeof DEVICE_ATTRIBUTES - 1);
  drop_until_device_attributes(input);
}

void keyboard_protocol_resume() {
  if (!spoken || pushed) return;
  pushed = 1;  // before the write, for the same reason as in the pop
  posix_write_all(screen, PUSH, sizeof PUSH - 1);
}

int keyboard_protocol_signal(const DecodedKey& key) {
  if (!pushed || key.stroke != KeyStroke::press || !(driver_modes.c_lflag & ISIG)) return 0;
  const struct {
    int index, signal;
  } SIGNAL_CHARACTERS[] = {{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};
  for (const auto& s : SIGNAL_CHARACTERS) {
    const cc_t c = driver_modes.c_cc[s.index];
    if (c != _POSIX_VDISABLE && key.character == c) return s.signal;
  }
  return 0;
}
