// The terminal's answers to the start-up question: the progressive keyboard flags in force
// (CSI ? flags u), the cursor position (CSI row ; column R) and the primary device attributes
// (CSI ? ... c), which every terminal gives, and gives last.
#pragma once

#include <cstddef>
#include <span>

#include "platform/win32.h"

enum class AnswerKind {
  none,        // the bytes do not begin with an answer: they are input for the key decoder
  incomplete,  // the bytes begin an answer that is not complete yet
  keyboard_flags,
  cursor_position,
  device_attributes,
};

struct TerminalAnswer {
  AnswerKind kind;
  std::size_t length;    // the bytes of a complete answer, otherwise 0
  unsigned flags;        // for AnswerKind::keyboard_flags
  unsigned row, column;  // for AnswerKind::cursor_position, 1-based
};

TerminalAnswer parse_terminal_answer(std::span<const BYTE> bytes);

// How long the terminal is given to answer: kitty answers in a few milliseconds, tmux in less,
// a terminal at the end of a slow link in a few hundred.
inline constexpr int ANSWER_MILLISECONDS = 500;

// Drops what the terminal on fd sends up to and including the answer to a device attributes
// query, waiting for it until deadline (milliseconds on the monotonic clock) at most; what comes
// after it is left unread. Async-signal-safe.
void drop_until_device_attributes(int fd, long long deadline);
