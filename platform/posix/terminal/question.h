// The start-up question: whether the terminal speaks the progressive keyboard protocol, where
// the cursor lands when sent to the far corner (the size of a terminal that tells none), and the
// primary device attributes, which every terminal answers, and answers last. Only the size is
// waited for; the other answers are consumed from the terminal's input whenever they come.
#pragma once

#include <cstddef>
#include <span>

#include "platform/win32.h"

// Sends the question to the state's screen_fd, with the far corner's position when it says to
// measure the size; the answers come on its input_fd, which is in raw mode.
void terminal_question_ask();

// The answers have not all come yet.
bool terminal_question_open();

struct MeasuredSize {
  int columns = 0, rows = 0;  // 0 when the terminal gave no cursor position
  std::size_t typed = 0;      // the bytes put in typed
};

// Waits for the cursor position, for ANSWER_MILLISECONDS at most, consuming the answers that come
// before it; whatever else arrives (keys typed already) goes to typed, in order, as far as it
// has room.
MeasuredSize terminal_question_await_size(std::span<BYTE> typed);

enum class Consumed { none, incomplete, answer };

struct ConsumedAnswer {
  Consumed what;
  std::size_t length;  // the bytes of the answer consumed
};

// While the answers are open: consumes the answer at the start of bytes. Once the terminal has
// said it speaks the keyboard protocol, its flags are pushed. An answer that is not complete
// when the input has gone idle is no answer.
ConsumedAnswer terminal_question_consume(std::span<const BYTE> bytes, bool input_idle);

// A key has come that the user typed after seeing output that followed the question: the
// terminal answers a question when it processes it, so its answers would have come before that
// key. None is coming, and none is waited for at the end.
void terminal_question_overdue();

// Before the terminal goes back to the shell: waits for the last answer, until
// ANSWER_MILLISECONDS after the question at most and not at all once it is overdue, and drops
// what comes before it, so that no answer reaches the shell. Async-signal-safe.
void terminal_question_settle();
