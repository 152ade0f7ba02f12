// Sleep with the console on a terminal waits for the terminal's input with poll, for at least a
// tick of Windows's default system timer (what Sleep(1) gives there): waking every millisecond
// would cost an idle program more than a percent of a core.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/terminal/terminal.h"
#include "support/faults.h"

namespace {

constexpr int RUN_SECONDS = 10;

// What the waits asked poll for: the timeout and the descriptor watched, which no one makes ready.
struct Asked {
  int timeout = -2, fd = -2;
  short events = 0;
};
Asked asked;

int nothing_arrives(pollfd* fds, nfds_t count, int timeout) {
  asked = {timeout, count > 0 ? fds[0].fd : -1, count > 0 ? fds[0].events : short{0}};
  for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
  return 0;
}

TEST(TerminalWait, AShortSleepLastsATimerTick) {
  struct Case {
    DWORD requested;
    int timeout;  // what poll is asked to wait, in milliseconds
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 17}, {250, 250}};
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  // The console attaches to the process's terminal once: a child of its own, in a session whose
  // controlling terminal the pseudo-terminal is, its standard input and output on it.
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(RUN_SECONDS);
    setenv("TERM", "xterm", 1);  // a terminal that addresses the cursor
    setsid();
    const int program = open(ptsname(terminal), O_RDWR);
    const winsize size = {25, 80, 0, 0};
    ioctl(program, TIOCSWINSZ, &size);
    dup2(program, STDIN_FILENO);
    dup2(program, STDOUT_FILENO);
    terminal_attach();
    support::InjectedCalls calls;
    calls.replace(&PosixCalls::poll, nothing_arrives);
    for (const Case& c : cases) {
      asked = {};
      Sleep(c.requested);
      if (write(results[1], &asked, sizeof asked) != sizeof asked) std::_Exit(1);
    }
    std::_Exit(0);
  }
  close(results[1]);
  for (const Case& c : cases) {
    Asked got;
    ASSERT_EQ(read(results[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
    EXPECT_EQ(got.timeout, c.timeout) << "Sleep(" << c.requested << ")";
    EXPECT_EQ(got.fd, STDIN_FILENO) << "Sleep(" << c.requested << ") watches the keys";
    EXPECT_EQ(got.events, POLLIN) << "Sleep(" << c.requested << ")";
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(results[0]);
  close(terminal);
}

}  // namespace
