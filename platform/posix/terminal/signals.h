// The signals that concern the terminal: handlers that only note them and wake the loop, which
// acts on them with the whole state in hand, and the set of them held off while the terminal
// changes hands.
#pragma once

#include <csignal>

// Installs the handlers, each for a signal that the process does not ignore (one ignored at the
// start stays ignored): every signal whose default action ends the process, SIGCONT, SIGWINCH
// and, with stops, SIGTSTP. Without the loop to act (the state's loop_acts false), the handler
// of a signal that ends the process calls end_now with it, which does not return.
void terminal_signals_install(bool stops, void (*end_now)(int signal));

// Becomes readable when a handler has noted a signal; -1 before the install.
int terminal_wake_fd();

// Empties what the handlers wrote to wake the loop, once it has woken.
void terminal_signals_drain();

// SIGTSTP's handler again, after a stop by its default action.
void terminal_signals_note_stops();

// Holds off every signal that a handler here notes, for the scope of the guard. Async-signal-safe.
class TerminalSignalsHeld {
 public:
  TerminalSignalsHeld();
  ~TerminalSignalsHeld();
  TerminalSignalsHeld(const TerminalSignalsHeld&) = delete;
  TerminalSignalsHeld& operator=(const TerminalSignalsHeld&) = delete;

 private:
  sigset_t before_;
};
