// Raw mode for console input, and the signals after which the terminal must be given back.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

#include "platform/posix/keyboard_protocol.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_internal.h"

namespace {

int mode_fd = -1;  // the terminal whose modes were changed, or -1
termios saved_modes;
int watched_fd = -1;  // the terminal the screen is mirrored to
volatile std::sig_atomic_t resumed = 0, resized = 0;

// Keys come one by one and unechoed; Ctrl+C and Ctrl+Z still make their signals, Ctrl+S and
// Ctrl+Q reach the program, CR stays CR. A read gives what is there without waiting.
void enter_raw_mode() {
  termios raw = saved_modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(mode_fd, TCSANOW, &raw);
}

// Installed with the default action restored on entry: raising the signal again ends the
// process by it, as the shell expects.
void end_by_signal(int signal) {
  posix_terminal_restore();
  std::raise(signal);
}

// A self-sent SIGTSTP would be dropped in an orphaned process group; SIGSTOP never is.
void suspend(int) {
  posix_terminal_restore();
  std::raise(SIGSTOP);
  resumed = 1;
}

void note_resume(int) { resumed = 1; }
void note_resize(int) { resized = 1; }

// A signal that the parent had the process ignore stays ignored.
void handle(int signal, void (*handler)(int), int flags) {
  struct sigaction old;
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

// The handlers come first, so that no signal finds the terminal raw and nobody to restore it.
void terminal_modes_start(int screen_fd, int input_fd) {
  watched_fd = screen_fd;
  for (int fatal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    handle(fatal, end_by_signal, SA_RESETHAND | SA_NODEFER);
  handle(SIGTSTP, suspend, SA_RESTART);
  handle(SIGCONT, note_resume, SA_RESTART);
  handle(SIGWINCH, note_resize, SA_RESTART);
  if (input_fd >= 0 && tcgetattr(input_fd, &saved_modes) == 0) {
    mode_fd = input_fd;
    enter_raw_mode();
  }
}

void terminal_check_signals() {
  if (resumed) {
    resumed = 0;
    if (mode_fd >= 0) enter_raw_mode();
    keyboard_protocol_resume();
    terminal_mirror_repaint();
  }
  if (resized) {
    resized = 0;
    winsize size = {};
    if (ioctl(watched_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
      terminal_mirror_resize(size.ws_col, size.ws_row);
  }
}

void posix_terminal_restore() {
  keyboard_protocol_pop();
  terminal_send_exit_sequence();
  if (mode_fd >= 0) tcsetattr(mode_fd, TCSANOW, &saved_modes);
}
