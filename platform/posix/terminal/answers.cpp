// The terminal's answers to the start-up question, by the control sequence grammar, and the
// wait for the last of them.
#include "platform/posix/terminal/answers.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/keys/keys.h"
#include "platform/posix/keys/sequence_grammar.h"
#include "platform/posix/os/os.h"

// Recognises one terminal answer at the front of a byte span, and uses that test to discard input
// up to the device attributes answer. The parser keeps no state: callers pass the same bytes again
// with more appended while it reports incomplete, and an empty span counts as incomplete. Its
// length limit also bounds the buffer of the dropping loop, which reads until the answer, the
// deadline or a failed read.
TerminalAnswer parse_terminal_answer(std::span<const BYTE> bytes) {
  constexpr BYTE PREFIX[] = {ESC, '['};
  constexpr std::size_t PREFIX_LENGTH = sizeof PREFIX;
  constexpr BYTE PRIVATE = '?';
  constexpr TerminalAnswer NONE{AnswerKind::none, 0, 0, 0, 0};
  constexpr TerminalAnswer INCOMPLETE{AnswerKind::incomplete, 0, 0, 0, 0};
  for (std::size_t i = 0; i < PREFIX_LENGTH; ++i) {
    if (i == bytes.size()) return INCOMPLETE;
    if (bytes[i] != PREFIX[i]) return NONE;
  }
  if (bytes.size() == PREFIX_LENGTH) return INCOMPLETE;
  const bool private_answer = bytes[PREFIX_LENGTH] == PRIVATE;
  const std::size_t start = PREFIX_LENGTH + (private_answer ? 1 : 0);
  const SequenceExtent extent = sequence_extent(bytes, start);
  if (extent.kind == Extent::incomplete) return bytes.size() < MAX_KEY_SEQUENCE ? INCOMPLETE : NONE;
  if (extent.kind == Extent::broken || extent.length > MAX_KEY_SEQUENCE) return NONE;
  // The extent counts from the ESC: for ESC [ 12;40 R it is 8 and start is 2, so the 5 bytes
  // "12;40" are parsed, without the final R.
  const std::optional<Parameters> parameters =
      parse_parameters(bytes.subspan(start, extent.length - start - 1));
  if (!parameters) return NONE;
  const auto& value = parameters->value;
  switch (bytes[extent.length - 1]) {
    case 'u':
      if (!private_answer) return NONE;
      return {AnswerKind::keyboard_flags, extent.length, value[0][0], 0, 0};
    case 'c':
      if (!private_answer) return NONE;
      return {AnswerKind::device_attributes, extent.length, 0, 0, 0};
    case 'R':
      if (private_answer || value[0][0] == 0 || value[1][0] == 0) return NONE;
      return {AnswerKind::cursor_position, extent.length, 0, value[0][0], value[1][0]};
    default: return NONE;
  }
}

// Read a byte at a time, so that nothing after the answer is read.
void drop_until_device_attributes(int fd, long long deadline) {
  // An incomplete answer is always shorter than this array, so there is room for the next byte.
  BYTE seen[MAX_KEY_SEQUENCE];  // the bytes that may still begin the answer
  std::size_t length = 0;
  for (long long left = deadline - now_milliseconds(); left > 0;
       left = deadline - now_milliseconds()) {
    pollfd ready = {fd, POLLIN, 0};
    // A timeout or an interruption goes back to the deadline check, so signals can't prolong the
    // wait.
    if (posix_calls.poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = posix_calls.read(fd, seen + length, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    ++length;
    for (;;) {
      const TerminalAnswer a = parse_terminal_answer({seen, length});
      if (a.kind == AnswerKind::device_attributes) return;
      if (a.kind == AnswerKind::incomplete) break;
      // Only one byte goes, since an answer may begin at the next: after ESC ESC the second ESC
      // stays. An emptied buffer counts as incomplete, which ends this loop.
      std::memmove(seen, seen + 1, --length);
    }
  }
}
