// The terminal's state in one record: its descriptors, its character set, its modes as they
// were before the program changed anything, and the flags that the signal handlers read.
#pragma once

#include <termios.h>

#include <csignal>

#include "platform/posix/terminal/encoding.h"

// The fields above `held` are set while no handler that reads them is installed, or with the
// signals of those handlers blocked; a handler reads them and never writes them. The
// sig_atomic_t fields below are the ones a handler may write: it notes a signal in them, or
// clears a flag once what the flag stood for is undone; the loop writes them too.
struct TerminalState {
  int input_fd = -1;   // the keys are read from it, in raw mode; -1 when the console reads none
  int screen_fd = -1;  // the console is mirrored to it; -1 when it is mirrored nowhere
  TerminalEncoding encoding;
  termios saved_modes = {};  // input_fd's modes before the program changed any
  bool modes_saved = false;  // saved_modes holds them: there is something to restore
  // The terminal driver turns the control characters of saved_modes into signals for this
  // process: input_fd is its controlling terminal.
  bool driver_signals = true;
  int wake_fds[2] = {-1, -1};  // a handler writes a byte to the second, the loop polls the first
  bool measure_size = false;   // the terminal tells no size: the question asks where its corner is
  bool answers_readable = true;  // the answers to a question on screen_fd come on input_fd
  bool asked = false;            // the start-up question has been sent
  bool attached = false;         // the attach has been made, whatever it found
  bool watching = false;         // the modes are started: job control is followed
  bool reading = false;          // the console's key events come from input_fd
  bool leaving = false;          // the process is on its way out and shows nothing more

  volatile std::sig_atomic_t held = 0;      // raw mode is on and the mirror may write
  volatile std::sig_atomic_t ending = 0;    // the first signal that ends the process, or 0
  volatile std::sig_atomic_t stopping = 0;  // a stop from the keyboard is to be made
  // The console reads its keys from input_fd, so the process waits in poll and the loop acts on
  // what the handlers note; until then, or without console input, a handler acts itself, since
  // the process may wait anywhere.
  volatile std::sig_atomic_t loop_acts = 0;
  volatile std::sig_atomic_t resumed = 0, resized = 0;
  volatile std::sig_atomic_t open_answers = 0;  // the start-up question's last answer is to come
  volatile std::sig_atomic_t spoken = 0;  // the terminal speaks the progressive keyboard protocol
  volatile std::sig_atomic_t pushed = 0;  // and its flags are pushed now
};

extern TerminalState terminal_state;

// The state a process starts with: no terminal at all. For tests.
void terminal_state_reset();
