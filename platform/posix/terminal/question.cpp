// The start-up question and its answers.
#include "platform/posix/terminal/question.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/keys/keys.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/answers.h"
#include "platform/posix/terminal/keyboard_protocol.h"
#include "platform/posix/terminal/state.h"

namespace {

// The cursor saved, sent to the far corner, its position asked for, and put back.
constexpr char MEASURE[] =
    "\x1b"
    "7\x1b[999;999H\x1b[6n\x1b"
    "8";
// The keyboard flags in force, then the primary device attributes.
constexpr char QUERY[] = "\x1b[?u\x1b[c";

TerminalState& state = terminal_state;
bool size_asked;
MeasuredSize measured;
long long asked_at;  // milliseconds on the monotonic clock
bool overdue;        // the answers would have come by now: the terminal gives none

constexpr ConsumedAnswer NO_ANSWER = {Consumed::none, 0};

// Sorts what the terminal sends into its answers and the rest, which goes to typed in order.
class AnswerReader {
 public:
  explicit AnswerReader(std::span<BYTE> typed) : typed_(typed) {}

  // Reads a byte of what has come, as far as typed has room; false when nothing more can come.
  // A byte at a time: nothing after the cursor position is read.
  bool read(int fd) {
    const std::size_t room = std::min(typed_.size() - kept_, sizeof unsorted_) - unsorted_length_;
    if (room == 0) return false;
    const ssize_t n = posix_calls.read(fd, unsorted_ + unsorted_length_, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    unsorted_length_ += static_cast<std::size_t>(n);
    sort();
    return true;
  }

  // What is left unsorted is typed too: the start of an answer or of a key. Gives the length
  // of typed.
  std::size_t finish() {
    keep(unsorted_length_);
    return kept_;
  }

 private:
  void sort() {
    while (unsorted_length_ > 0 && state.open_answers && size_asked) {
      const ConsumedAnswer a = terminal_question_consume({unsorted_, unsorted_length_}, false);
      if (a.what == Consumed::incomplete) return;
      if (a.what == Consumed::none)
        keep(1);
      else
        drop_unsorted(a.length);
    }
  }

  void keep(std::size_t length) {
    std::copy_n(unsorted_, length, typed_.begin() + static_cast<std::ptrdiff_t>(kept_));
    kept_ += length;
    drop_unsorted(length);
  }

  void drop_unsorted(std::size_t length) {
    std::memmove(unsorted_, unsorted_ + length, unsorted_length_ - length);
    unsorted_length_ -= length;
  }

  std::span<BYTE> typed_;
  std::size_t kept_ = 0;
  BYTE unsorted_[MAX_KEY_SEQUENCE];  // an answer that is not complete yet stays below this
  std::size_t unsorted_length_ = 0;
};

}  // namespace

void terminal_question_ask() {
  size_asked = state.measure_size;
  measured = {};
  asked_at = now_milliseconds();
  overdue = false;
  state.open_answers = 1;
  if (size_asked) posix_write_all(state.screen_fd, MEASURE, sizeof MEASURE - 1);
  posix_write_all(state.screen_fd, QUERY, sizeof QUERY - 1);
}

bool terminal_question_open() { return state.open_answers; }

MeasuredSize terminal_question_await_size(std::span<BYTE> typed) {
  AnswerReader reader(typed);
  const long long deadline = now_milliseconds() + ANSWER_MILLISECONDS;
  for (long long left = ANSWER_MILLISECONDS; left > 0 && size_asked && state.open_answers;
       left = deadline - now_milliseconds()) {
    pollfd ready = {state.input_fd, POLLIN, 0};
    if (posix_calls.poll(&ready, 1, static_cast<int>(left)) > 0 && !reader.read(state.input_fd))
      break;
  }
  size_asked = false;  // a position that comes later is a key's
  MeasuredSize size = measured;
  size.typed = reader.finish();
  return size;
}

ConsumedAnswer terminal_question_consume(std::span<const BYTE> bytes, bool input_idle) {
  const TerminalAnswer a = parse_terminal_answer(bytes);
  switch (a.kind) {
    case AnswerKind::none: return NO_ANSWER;
    case AnswerKind::incomplete:
      return input_idle ? NO_ANSWER : ConsumedAnswer{Consumed::incomplete, 0};
    case AnswerKind::cursor_position:
      if (!size_asked) return NO_ANSWER;
      size_asked = false;
      measured.columns = static_cast<int>(a.column);
      measured.rows = static_cast<int>(a.row);
      break;
    case AnswerKind::keyboard_flags: keyboard_protocol_spoken(); break;
    case AnswerKind::device_attributes: state.open_answers = 0; break;
  }
  return {Consumed::answer, a.length};
}

void terminal_question_overdue() { overdue = true; }

void terminal_question_settle() {
  if (!state.open_answers) return;
  if (!overdue) drop_until_device_attributes(state.input_fd, asked_at + ANSWER_MILLISECONDS);
  state.open_answers = 0;
}
