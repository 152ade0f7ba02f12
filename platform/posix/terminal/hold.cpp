// Who holds the terminal: raw mode for console input while the program is in the foreground,
// the terminal given back before the program stops or ends, and taken again when it is the
// foreground once more. The loop does all of it, on what the signal handlers noted.
#include "platform/posix/terminal/hold.h"

#include <cerrno>
#include <csignal>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/job_control.h"
#include "platform/posix/terminal/keyboard_protocol.h"
#include "platform/posix/terminal/mirror.h"
#include "platform/posix/terminal/question.h"
#include "platform/posix/terminal/signals.h"
#include "platform/posix/terminal/size.h"
#include "platform/posix/terminal/state.h"

namespace {

TerminalState& state = terminal_state;

// Keys come one by one and unechoed; Ctrl+C and Ctrl+Z still make their signals, Ctrl+S and
// Ctrl+Q reach the program, CR stays CR. A read waits for a byte, as in the shell's own modes,
// so that a reader after the program (one that outlives it killed or stopped) never reads the
// end of its input; the program reads only what poll says is there. On a terminal that is not
// the process's controlling terminal the driver would send the signals of Ctrl+C and Ctrl+\ to
// another session: the program gets those keys and raises the signals itself.
void enter_raw_mode() {
  termios raw = state.saved_modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | (state.driver_signals ? 0 : ISIG));
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  posix_calls.tcsetattr(state.input_fd, TCSANOW, &raw);
}

// Raises signal with its default action and lets it through alone, while the others stay held
// off: the process ends or stops by it here.
void run_default_action(int signal) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  posix_calls.sigaction(signal, &default_action, nullptr);
  posix_calls.raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  posix_calls.sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// Ends the process by signal once the terminal is given back.
void end_by_signal(int signal) {
  const TerminalSignalsHeld guard;
  terminal_give_back();
  run_default_action(signal);
}

// The shell has continued the job already: it may tell a job stopped, take the terminal and
// continue the job again before this process has made its stop, when the shell's child is a
// parent of this process that stopped at once. A stop made then would last for good.
bool continued() {
  sigset_t pending;
  if (state.resumed) return true;
  if (posix_calls.sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT)) return false;
  state.resumed = 1;
  return true;
}

// The stop from the keyboard: the terminal is given back and the process stops by the signal's
// own default action. In an orphaned process group nothing is given back at all, as nobody
// could resume the process; the keyboard protocol's flags, popped for a stop under them, come
// back.
void stop() {
  state.stopping = 0;
  if (process_group_orphaned()) {
    keyboard_protocol_resume();
    return;
  }
  const TerminalSignalsHeld guard;
  terminal_give_back();
  if (continued()) return;
  run_default_action(SIGTSTP);  // stopped here until SIGCONT
  terminal_signals_note_stops();
  state.resumed = 1;
}

// Raw mode when the console reads keys, and the start-up question the first time, whose
// answers come in raw mode.
void enter_modes() {
  state.held = 1;
  if (!state.modes_saved) return;
  enter_raw_mode();
  if (state.asked || !state.answers_readable) return;
  state.asked = true;
  keyboard_protocol_start();
  terminal_question_ask();
}

// Raw mode is set anew, from the snapshot: whoever had the terminal meanwhile set modes of its
// own. The keyboard protocol comes back, and the screen is repainted, since what the terminal
// shows is someone else's work until now; a resume noted before is acted on with it.
void take_anew() {
  const TerminalSignalsHeld guard;
  state.resumed = 0;
  enter_modes();
  keyboard_protocol_resume();
  mirror_repaint();
}

// The terminal's driver sends this process the signals of its control characters only when the
// terminal is the process's controlling terminal.
bool controlling_terminal(int fd) { return posix_calls.tcgetpgrp(fd) >= 0 || errno != ENOTTY; }

}  // namespace

// The handlers come first, so that no signal finds the terminal raw and nobody to restore it.
void terminal_hold_start() {
  state.watching = true;
  state.driver_signals = state.input_fd < 0 || controlling_terminal(state.input_fd);
  terminal_signals_install(state.input_fd >= 0, end_by_signal);
  state.modes_saved =
      state.input_fd >= 0 && posix_calls.tcgetattr(state.input_fd, &state.saved_modes) == 0;
  posix_before_signal_end = [] {
    const TerminalSignalsHeld guard;
    terminal_give_back();
  };
  if (terminal_owner(state.screen_fd) != TerminalOwner::process) return;
  const TerminalSignalsHeld guard;
  enter_modes();
}

// Without the hold started (a mirror or input under test) there is no job control to follow.
bool terminal_is_held() { return state.held || !state.watching; }

Hold terminal_take(int stop_signal) {
  if (terminal_is_held()) return Hold::held;
  TerminalOwner owner = terminal_owner(state.screen_fd);
  if (stop_signal != 0 && owner == TerminalOwner::another_group) {
    posix_calls.kill(0, stop_signal);
    owner = terminal_owner(state.screen_fd);
  }
  if (owner == TerminalOwner::nobody) return Hold::gone;
  if (owner != TerminalOwner::process) return Hold::not_held;
  take_anew();
  return Hold::held;
}

void terminal_end_if_signalled() {
  if (state.ending) end_by_signal(state.ending);
}

// Stopped by the default action (without console input) the program kept the terminal, and
// takes it again when it is still in the foreground; anyone may have written on the screen and
// set its modes since.
Hold terminal_check_signals() {
  terminal_end_if_signalled();
  if (state.stopping) {
    stop();
    terminal_end_if_signalled();  // the shell's kill of a stopped job comes with its SIGCONT
  }
  Hold hold = terminal_is_held() ? Hold::held : Hold::not_held;
  if (state.resumed) {
    state.resumed = 0;
    if (terminal_owner(state.screen_fd) == TerminalOwner::process) {
      take_anew();
      hold = Hold::held;
    } else {
      state.held = 0;
      hold = terminal_take(0);
    }
  }
  if (state.resized) {
    state.resized = 0;
    const TerminalSize size = told_size(state.screen_fd);
    if (size.width > 0) mirror_resize(size.width, size.height);
  }
  return hold;
}

// Nothing is written and no mode changed for a terminal that the program does not hold, or
// whose foreground group is another's: a background write or mode change would stop the
// process on its way out, or scribble on the shell's screen. The keys sent under the keyboard
// protocol's flags and the answers still to come are dropped first, in raw mode, since the
// shell could not read them.
void terminal_give_back() {
  if (!state.held) return;
  state.held = 0;
  if (terminal_owner(state.screen_fd) != TerminalOwner::process) return;
  keyboard_protocol_leave();
  terminal_question_settle();
  mirror_send_exit_sequence();
  if (state.modes_saved) posix_calls.tcsetattr(state.input_fd, TCSANOW, &state.saved_modes);
}
