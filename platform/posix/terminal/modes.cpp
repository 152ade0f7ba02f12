// Who holds the terminal: raw mode for console input while the program is in the foreground,
// the terminal given back before the program stops or ends, and taken again when it is the
// foreground once more.
#include "platform/posix/terminal/modes.h"

#include <csignal>
#include <initializer_list>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/job_control.h"
#include "platform/posix/terminal/keyboard_protocol.h"
#include "platform/posix/terminal/mirror.h"
#include "platform/posix/terminal/question.h"
#include "platform/posix/terminal/state.h"

namespace {

TerminalState& state = terminal_state;

// Keys come one by one and unechoed; Ctrl+C and Ctrl+Z still make their signals, Ctrl+S and
// Ctrl+Q reach the program, CR stays CR. A read gives what is there without waiting.
void enter_raw_mode() {
  termios raw = state.saved_modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  posix_calls.tcsetattr(state.input_fd, TCSANOW, &raw);
}

void handle(int signal, void (*handler)(int), int flags);

// Installed with the default action restored on entry: raising the signal again ends the
// process by it, as the shell expects.
void end_by_signal(int signal) {
  terminal_give_back();
  posix_calls.raise(signal);
}

// The stop from the keyboard: the terminal is given back and the process stops by the signal's
// own default action, which the kernel discards in an orphaned process group. There nothing is
// given back at all, as nobody could resume the process; the keyboard protocol's flags, popped
// for a stop under them, come back.
void suspend(int) {
  if (process_group_orphaned()) {
    keyboard_protocol_resume();
    return;
  }
  terminal_give_back();
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  posix_calls.sigaction(SIGTSTP, &default_action, nullptr);
  posix_calls.raise(SIGTSTP);  // blocked while this handler runs
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  posix_calls.sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until SIGCONT
  handle(SIGTSTP, suspend, SA_RESTART);
  state.resumed = 1;
}

void note_resume(int) { state.resumed = 1; }
void note_resize(int) { state.resized = 1; }

// A signal that the parent had the process ignore stays ignored.
void handle(int signal, void (*handler)(int), int flags) {
  struct sigaction old;
  if (posix_calls.sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  posix_calls.sigaction(signal, &action, nullptr);
}

// Raw mode when the console reads keys, and the start-up question the first time, whose
// answers come in raw mode.
void enter_modes() {
  state.held = 1;
  if (!state.modes_saved) return;
  enter_raw_mode();
  if (state.asked) return;
  state.asked = true;
  keyboard_protocol_start();
  terminal_question_ask();
}

// The keyboard protocol comes back, and the screen is repainted, since what the terminal shows
// is someone else's work until now; a resume noted before is acted on with it.
void take() {
  state.resumed = 0;
  enter_modes();
  keyboard_protocol_resume();
  mirror_repaint();
}

}  // namespace

// The handlers come first, so that no signal finds the terminal raw and nobody to restore it.
void terminal_modes_start() {
  state.watching = true;
  for (int fatal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    handle(fatal, end_by_signal, SA_RESETHAND | SA_NODEFER);
  if (state.input_fd >= 0) handle(SIGTSTP, suspend, SA_RESTART);
  handle(SIGCONT, note_resume, SA_RESTART);
  handle(SIGWINCH, note_resize, SA_RESTART);
  state.modes_saved =
      state.input_fd >= 0 && posix_calls.tcgetattr(state.input_fd, &state.saved_modes) == 0;
  posix_before_signal_end = terminal_give_back;
  if (terminal_owner(state.screen_fd) == TerminalOwner::process) enter_modes();
}

// Without modes started (a mirror or input under test) there is no job control to follow.
bool terminal_held() { return state.held || !state.watching; }

Hold terminal_hold(int stop_signal) {
  if (terminal_held()) return Hold::held;
  TerminalOwner owner = terminal_owner(state.screen_fd);
  if (stop_signal != 0 && owner == TerminalOwner::another_group) {
    posix_calls.kill(0, stop_signal);
    owner = terminal_owner(state.screen_fd);
  }
  if (owner == TerminalOwner::nobody) return Hold::gone;
  if (owner != TerminalOwner::process) return Hold::not_held;
  take();
  return Hold::held;
}

Hold terminal_check_signals() {
  Hold hold = terminal_held() ? Hold::held : Hold::not_held;
  // Stopped by the default action (without console input) the program kept the terminal, and
  // keeps it when it is still in the foreground; anyone may have written on the screen since.
  if (state.resumed) {
    state.resumed = 0;
    if (state.held && terminal_owner(state.screen_fd) == TerminalOwner::process) {
      keyboard_protocol_resume();
      mirror_repaint();
    } else {
      state.held = 0;
      hold = terminal_hold(0);
    }
  }
  if (state.resized) {
    state.resized = 0;
    winsize size = {};
    if (posix_calls.ioctl(state.screen_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
        size.ws_row > 0)
      mirror_resize(size.ws_col, size.ws_row);
  }
  return hold;
}

// Nothing is written and no mode changed for a terminal that the program does not hold, or
// whose foreground group is another's: a background write or mode change would stop the
// process on its way out, or scribble on the shell's screen.
void terminal_give_back() {
  if (!state.held) return;
  state.held = 0;
  if (terminal_owner(state.screen_fd) != TerminalOwner::process) return;
  keyboard_protocol_pop();
  terminal_question_settle();
  mirror_send_exit_sequence();
  if (state.modes_saved) posix_calls.tcsetattr(state.input_fd, TCSANOW, &state.saved_modes);
}
