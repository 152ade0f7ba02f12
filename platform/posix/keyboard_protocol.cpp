// The progressive keyboard protocol's start-up query, its push and pop, and the signals of the
// control characters that it keeps from the terminal driver.
#include "platform/posix/keyboard_protocol.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/calls.h"
#include "platform/posix/clock.h"

namespace {

// The flags in force, then the primary device attributes: every terminal answers the second,
// so one without the protocol is known as soon as that answer comes.
constexpr char QUERY[] = "\x1b[?u\x1b[c";
// Disambiguated keys (1), event types (2) and all keys as escape codes (8).
constexpr char PUSH[] = "\x1b[>11u";
constexpr char POP[] = "\x1b[<u";
constexpr char DEVICE_ATTRIBUTES[] = "\x1b[c";
constexpr int ANSWER_MILLISECONDS = 500;  // kitty answers in a few milliseconds, tmux in less

int input = -1, screen = -1;
volatile std::sig_atomic_t spoken = 0, pushed = 0;
termios driver_modes;  // the terminal driver's signal characters, as they were at the start

// Writes a short constant sequence; async-signal-safe.
void send(const char* text, std::size_t length) {
  while (posix_calls.write(screen, text, length) < 0 && errno == EINTR) {
  }
}

// Sorts what the terminal sends into its answers and the rest, which goes to typed in order.
class AnswerReader {
 public:
  explicit AnswerReader(std::span<BYTE> typed) : typed_(typed) {}

  // Reads what has come, as far as typed has room; false when nothing more can come.
  bool read(int fd) {
    const std::size_t room = std::min(typed_.size() - kept_, sizeof unsorted_) - unsorted_length_;
    if (room == 0) return false;
    const ssize_t n = posix_calls.read(fd, unsorted_ + unsorted_length_, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    unsorted_length_ += static_cast<std::size_t>(n);
    sort();
    return true;
  }

  bool answered() const { return attributes_seen_; }
  bool flags_seen() const { return flags_seen_; }

  // What is left unsorted is typed too: the start of an answer or of a key, or what came after
  // the device attributes, which the terminal gives last. Gives the length of typed.
  std::size_t finish() {
    keep(unsorted_length_);
    return kept_;
  }

 private:
  void sort() {
    while (unsorted_length_ > 0 && !attributes_seen_) {
      const TerminalAnswer a = parse_terminal_answer({unsorted_, unsorted_length_});
      if (a.kind == AnswerKind::incomplete) return;
      if (a.kind == AnswerKind::none) {
        keep(1);
        continue;
      }
      flags_seen_ = flags_seen_ || a.kind == AnswerKind::keyboard_flags;
      attributes_seen_ = a.kind == AnswerKind::device_attributes;
      take(a.length);
    }
  }

  void keep(std::size_t length) {
    std::copy_n(unsorted_, length, typed_.begin() + static_cast<std::ptrdiff_t>(kept_));
    kept_ += length;
    take(length);
  }

  void take(std::size_t length) {
    std::memmove(unsorted_, unsorted_ + length, unsorted_length_ - length);
    unsorted_length_ -= length;
  }

  std::span<BYTE> typed_;
  std::size_t kept_ = 0;
  BYTE unsorted_[MAX_KEY_SEQUENCE];  // an answer that is not complete yet stays below this
  std::size_t unsorted_length_ = 0;
  bool flags_seen_ = false, attributes_seen_ = false;
};

}  // namespace

std::size_t keyboard_protocol_start(int input_fd, int screen_fd, std::span<BYTE> typed) {
  input = input_fd;
  screen = screen_fd;
  pushed = 0;  // a terminal newly attached holds nothing of ours
  tcgetattr(input_fd, &driver_modes);
  send(QUERY, sizeof QUERY - 1);
  AnswerReader reader(typed);
  const long long deadline = now_milliseconds() + ANSWER_MILLISECONDS;
  for (long long left = ANSWER_MILLISECONDS; left > 0 && !reader.answered();
       left = deadline - now_milliseconds()) {
    pollfd ready = {input_fd, POLLIN, 0};
    if (posix_calls.poll(&ready, 1, static_cast<int>(left)) > 0 && !reader.read(input_fd)) break;
  }
  spoken = reader.flags_seen();
  keyboard_protocol_resume();
  return reader.finish();
}

// A signal between the write and the flag may pop once too often (which a terminal takes as
// popping everything), but never leaves the flags on.
void keyboard_protocol_pop() {
  if (!pushed) return;
  send(POP, sizeof POP - 1);
  pushed = 0;
}

void keyboard_protocol_leave() {
  if (!pushed) return;
  keyboard_protocol_pop();
  send(DEVICE_ATTRIBUTES, sizeof DEVICE_ATTRIBUTES - 1);
  BYTE seen[MAX_KEY_SEQUENCE];  // the bytes that may still begin the answer
  std::size_t length = 0;
  const long long deadline = now_milliseconds() + ANSWER_MILLISECONDS;
  for (long long left = ANSWER_MILLISECONDS; left > 0; left = deadline - now_milliseconds()) {
    pollfd ready = {input, POLLIN, 0};
    if (posix_calls.poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = posix_calls.read(input, seen + length, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    ++length;
    for (;;) {
      const TerminalAnswer a = parse_terminal_answer({seen, length});
      if (a.kind == AnswerKind::device_attributes) return;
      if (a.kind == AnswerKind::incomplete) break;
      std::memmove(seen, seen + 1, --length);
    }
  }
}

void keyboard_protocol_resume() {
  if (!spoken || pushed) return;
  pushed = 1;  // before the write, for the same reason as in the pop
  send(PUSH, sizeof PUSH - 1);
}

int keyboard_protocol_signal(const DecodedKey& key) {
  if (!pushed || key.stroke != KeyStroke::press || !(driver_modes.c_lflag & ISIG)) return 0;
  const struct {
    int index, signal;
  } SIGNAL_CHARACTERS[] = {{VINTR, SIGINT}, {VQUIT, SIGQUIT}, {VSUSP, SIGTSTP}};
  for (const auto& s : SIGNAL_CHARACTERS) {
    const cc_t c = driver_modes.c_cc[s.index];
    if (c != _POSIX_VDISABLE && key.character == c) return s.signal;
  }
  return 0;
}
