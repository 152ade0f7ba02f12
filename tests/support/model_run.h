// Runs a program's start-up on the console model in a child process (the program ends its
// process) and brings back the screen, the cursor, the code page, the keys left unread and how
// the run ended.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/faults.h"
#include "support/model.h"

namespace model {

// The exit code that stands for a run still waiting for a key when the queued ones ran out.
inline constexpr int WAITING = 250;

struct Outcome {
  COORD size{}, cursor{};
  UINT output_codepage = 0;
  std::size_t pending_events = 0;  // queued key events the program never read
  std::vector<CHAR_INFO> cells;
  std::size_t allocations = 0;  // heap allocations the program made, when counted
  int exit_code = -1;

  std::u16string text_of(int y) const {
    std::u16string s;
    for (int x = 0; x < size.X; ++x)
      s += cells[static_cast<size_t>(y) * size.X + x].Char.UnicodeChar;
    s.erase(s.find_last_not_of(u' ') + 1);
    return s;
  }
};

// A test that counts heap allocations sets this; runs then report how many the program made.
inline std::size_t (*allocation_count)() = nullptr;

namespace detail {

inline int dump_fd = -1;
inline std::size_t allocations_at_start;

inline void put(const void* p, size_t n) {
  for (auto* b = static_cast<const char*>(p); n > 0;) {
    ssize_t w = ::write(dump_fd, b, n);
    if (w <= 0) return;
    b += w;
    n -= static_cast<size_t>(w);
  }
}

// Replaces the process exit: the console's state goes to the parent first.
inline void dump_and_exit(int code) {
  COORD size = posix_console::size(), cursor = posix_console::cursor();
  UINT cp = posix_console::output_codepage();
  std::size_t pending = posix_console::pending_events();
  put(&size, sizeof size);
  put(&cursor, sizeof cursor);
  put(&cp, sizeof cp);
  put(&pending, sizeof pending);
  std::size_t allocations = allocation_count ? allocation_count() - allocations_at_start : 0;
  put(&allocations, sizeof allocations);
  for (int y = 0; y < size.Y; ++y)
    for (int x = 0; x < size.X; ++x) {
      CHAR_INFO c = posix_console::cell(x, y);
      put(&c, sizeof c);
    }
  ::_exit(code);
}

// Every key was queued before the start, so a wait for one more means the program waits.
inline int no_more_keys(useconds_t) {
  if (posix_console::pending_events() == 0) dump_and_exit(WAITING);
  return 0;
}

inline bool get(int fd, void* p, size_t n) {
  for (auto* b = static_cast<char*>(p); n > 0;) {
    ssize_t r = ::read(fd, b, n);
    if (r <= 0) return false;
    b += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace detail

// start enters the program and never returns; before runs in the child after the model is
// attached, to prepare the screen.
inline Outcome run_on_model(const posix_console::Settings& settings,
                            const std::vector<INPUT_RECORD>& keys, void (*start)(),
                            void (*before)() = nullptr) {
  int fds[2];
  Outcome run;
  if (pipe(fds) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    detail::dump_fd = fds[1];
    alarm(10);
    posix_console::attach_model(settings);
    if (before) before();
    for (const INPUT_RECORD& k : keys) posix_console::push_event(k);
    support::InjectedCalls calls;
    calls.replace(&PosixCalls::exit, detail::dump_and_exit)
        .replace(&PosixCalls::usleep, detail::no_more_keys);
    if (allocation_count) detail::allocations_at_start = allocation_count();
    start();
  }
  close(fds[1]);
  if (detail::get(fds[0], &run.size, sizeof run.size) &&
      detail::get(fds[0], &run.cursor, sizeof run.cursor) &&
      detail::get(fds[0], &run.output_codepage, sizeof run.output_codepage) &&
      detail::get(fds[0], &run.pending_events, sizeof run.pending_events) &&
      detail::get(fds[0], &run.allocations, sizeof run.allocations)) {
    run.cells.resize(static_cast<size_t>(run.size.X) * run.size.Y);
    detail::get(fds[0], run.cells.data(), run.cells.size() * sizeof(CHAR_INFO));
  }
  close(fds[0]);
  int status;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return run;
}

}  // namespace model
