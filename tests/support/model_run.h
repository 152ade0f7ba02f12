// Runs a program's start-up on the console model in a child process (the program ends its
// process) and brings back the screen, the cursor, the code page, the keys left unread and how
// the run ended.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/faults.h"
#include "support/model.h"

namespace model {

// The exit code that stands for a run still waiting for a key when the queued ones ran out.
inline constexpr int WAITING = 250;

struct Outcome : child::Ending {
  COORD size{}, cursor{};
  UINT output_codepage = 0;
  std::size_t pending_events = 0;  // queued key events the program never read
  std::vector<CHAR_INFO> cells;
  std::size_t allocations = 0;  // heap allocations the program made, when counted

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

// Takes the next n bytes of what the child sent; false when it sent fewer.
inline bool get(const std::string& sent, std::size_t& at, void* p, size_t n) {
  if (sent.size() - at < n) return false;
  std::memcpy(p, sent.data() + at, n);
  at += n;
  return true;
}

}  // namespace detail

// start enters the program and never returns; before runs in the child after the model is
// attached, to prepare the screen.
inline Outcome run_on_model(const posix_console::Settings& settings,
                            const std::vector<INPUT_RECORD>& keys, void (*start)(),
                            void (*before)() = nullptr) {
  const auto body = [&](int side) {
    detail::dump_fd = side;
    posix_console::attach_model(settings);
    if (before) before();
    for (const INPUT_RECORD& k : keys) posix_console::push_event(k);
    support::InjectedCalls calls;
    calls.replace(&PosixCalls::exit, detail::dump_and_exit)
        .replace(&PosixCalls::usleep, detail::no_more_keys);
    if (allocation_count) detail::allocations_at_start = allocation_count();
    start();
  };
  child::Process program({.input = false, .output = child::OUTPUT_INHERITED, .side = true}, body);
  const std::string sent = program.side();
  Outcome run;
  std::size_t at = 0;
  if (detail::get(sent, at, &run.size, sizeof run.size) &&
      detail::get(sent, at, &run.cursor, sizeof run.cursor) &&
      detail::get(sent, at, &run.output_codepage, sizeof run.output_codepage) &&
      detail::get(sent, at, &run.pending_events, sizeof run.pending_events) &&
      detail::get(sent, at, &run.allocations, sizeof run.allocations)) {
    run.cells.resize(static_cast<size_t>(run.size.X) * run.size.Y);
    detail::get(sent, at, run.cells.data(), run.cells.size() * sizeof(CHAR_INFO));
  }
  program.wait(run);
  return run;
}

}  // namespace model
