// The terminal's signal handlers, each run in a child of its own: a handler notes its signal and
// wakes the loop, the first signal that ends the process is the one it ends by, a signal ignored
// at the start stays ignored, and the guard holds every noted signal off for its scope.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/signals.h"
#include "platform/posix/terminal/state.h"

namespace {

constexpr int RUN_SECONDS = 10;

// What the handlers left in the state, as the child saw it.
struct Noted {
  int ending = -1, stopping = -1, resumed = -1, resized = -1;
  bool woken = false, writes_stop_waiting = false;
  friend bool operator==(const Noted&, const Noted&) = default;
};

std::ostream& operator<<(std::ostream& os, const Noted& n) {
  return os << "ending " << n.ending << ", stopping " << n.stopping << ", resumed " << n.resumed
            << ", resized " << n.resized << ", woken " << n.woken << ", writes stop waiting "
            << n.writes_stop_waiting;
}

Noted noted() {
  const TerminalState& s = terminal_state;
  pollfd wake = {terminal_wake_fd(), POLLIN, 0};
  return {s.ending, s.stopping, s.resumed, s.resized, poll(&wake, 1, 0) > 0, posix_ending != 0};
}

// Runs body in a child with the handlers installed for a loop that acts; gives what it noted.
template <typename Body>
Noted in_a_child(Body body, int ignored = 0) {
  int results[2];
  EXPECT_EQ(pipe(results), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(RUN_SECONDS);
    if (ignored) signal(ignored, SIG_IGN);
    terminal_state_reset();
    terminal_state.loop_acts = 1;
    terminal_signals_install(true, nullptr);
    body();
    const Noted n = noted();
    std::_Exit(write(results[1], &n, sizeof n) == sizeof n ? 0 : 1);
  }
  close(results[1]);
  Noted n;
  EXPECT_EQ(read(results[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
  close(results[0]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return n;
}

TEST(TerminalSignals, EachHandlerNotesItsSignalAndWakesTheLoop) {
  struct Case {
    const char* name;
    std::vector<int> sent;
    Noted expected;
  };
  const Case cases[] = {
      {"SIGTERM", {SIGTERM}, {SIGTERM, 0, 0, 0, true, true}},
      {"SIGUSR1", {SIGUSR1}, {SIGUSR1, 0, 0, 0, true, true}},
      {"a real-time signal", {SIGRTMIN + 3}, {SIGRTMIN + 3, 0, 0, 0, true, true}},
      {"the first of two ends the process", {SIGHUP, SIGINT}, {SIGHUP, 0, 0, 0, true, true}},
      {"SIGTSTP", {SIGTSTP}, {0, 1, 0, 0, true, false}},
      {"SIGCONT", {SIGCONT}, {0, 0, 1, 0, true, false}},
      {"SIGWINCH", {SIGWINCH}, {0, 0, 0, 1, true, false}},
      {"nothing", {}, {0, 0, 0, 0, false, false}},
  };
  for (const Case& c : cases) {
    const std::vector<int>& sent = c.sent;
    EXPECT_EQ(in_a_child([&sent] {
                for (int s : sent) raise(s);
              }),
              c.expected)
        << c.name;
  }
}

TEST(TerminalSignals, OneIgnoredAtTheStartStaysIgnored) {
  EXPECT_EQ(in_a_child([] { raise(SIGUSR2); }, SIGUSR2), (Noted{0, 0, 0, 0, false, false}));
}

TEST(TerminalSignals, TheGuardHoldsThemOffForItsScope) {
  const Noted held = in_a_child([] {
    const TerminalSignalsHeld guard;
    raise(SIGINT);
    raise(SIGWINCH);
    if (terminal_state.ending || terminal_state.resized) std::_Exit(2);
  });
  EXPECT_EQ(held, (Noted{SIGINT, 0, 0, 1, true, true})) << "noted once the guard let them through";
}

}  // namespace
