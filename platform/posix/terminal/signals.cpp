// The terminal's signal handlers: each notes its signal in the terminal's state and writes a
// byte to a pipe whose other end the loop polls, so that a wait never misses a signal that came
// just before it.
#include "platform/posix/terminal/signals.h"

#include <fcntl.h>

#include <cerrno>
#include <initializer_list>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/state.h"

namespace {

TerminalState& state = terminal_state;

// The signals whose default action ends the process, apart from the processor faults (whose
// handlers act) and SIGPIPE and SIGXFSZ (ignored, so that a write fails instead); the real-time
// signals come on top.
constexpr int ENDING_SIGNALS[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGSYS};

void (*end_now)(int) = nullptr;

void wake() {
  constexpr char BYTE_OF_WAKING = 0;
  if (state.wake_fds[1] >= 0) posix_calls.write(state.wake_fds[1], &BYTE_OF_WAKING, 1);
}

// The first signal is the one the process ends by; one that comes later changes nothing.
void note_ending(int signal) {
  const int saved = errno;
  if (!state.ending) state.ending = signal;
  posix_ending = 1;
  wake();
  if (!state.loop_acts && end_now) end_now(state.ending);
  errno = saved;
}

void note(volatile std::sig_atomic_t& flag) {
  const int saved = errno;
  flag = 1;
  wake();
  errno = saved;
}

void note_stop(int) { note(state.stopping); }
void note_resume(int) { note(state.resumed); }
void note_resize(int) { note(state.resized); }

template <typename Each>
void for_each_ending(Each each) {
  for (int signal : ENDING_SIGNALS) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

sigset_t noted_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending([&set](int signal) { sigaddset(&set, signal); });
  for (int signal : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, signal);
  return set;
}

// A handler runs with every other noted signal held off, so that none cuts into it. A signal
// that ends the process interrupts a write that waits on a terminal that reads nothing.
void handle(int signal, void (*handler)(int), int flags) {
  struct sigaction old;
  if (posix_calls.sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_mask = noted_signals();
  action.sa_flags = flags;
  posix_calls.sigaction(signal, &action, nullptr);
}

}  // namespace

void terminal_signals_install(bool stops, void (*act)(int)) {
  end_now = act;
  if (state.wake_fds[0] < 0 && posix_calls.pipe(state.wake_fds, O_CLOEXEC | O_NONBLOCK) != 0)
    state.wake_fds[0] = state.wake_fds[1] = -1;
  for_each_ending([](int signal) { handle(signal, note_ending, 0); });
  if (stops) terminal_signals_note_stops();
  handle(SIGCONT, note_resume, SA_RESTART);
  handle(SIGWINCH, note_resize, SA_RESTART);
}

int terminal_wake_fd() { return state.wake_fds[0]; }

void terminal_signals_drain() {
  char bytes[16];
  if (state.wake_fds[0] >= 0)
    while (posix_calls.read(state.wake_fds[0], bytes, sizeof bytes) > 0) continue;
}

void terminal_signals_note_stops() { handle(SIGTSTP, note_stop, SA_RESTART); }

TerminalSignalsHeld::TerminalSignalsHeld() {
  const sigset_t held = noted_signals();
  posix_calls.sigprocmask(SIG_BLOCK, &held, &before_);
}

TerminalSignalsHeld::~TerminalSignalsHeld() {
  posix_calls.sigprocmask(SIG_SETMASK, &before_, nullptr);
}
