// The software unit's state: its control word, its status word with the exception flags, and
// the delivery of an unmasked exception. As on the x87, an operation whose exception is unmasked
// leaves it pending, and the next operation delivers it before doing anything else.
#include <csignal>

#include "float80/float80.h"

namespace float80 {

namespace {

// As the unit starts: every exception masked, 64-bit precision, to nearest.
constexpr std::uint16_t INITIAL_CONTROL = 0x037F;
// The status word's summary and busy bits, set while an unmasked exception is pending, and its
// stack fault bit.
constexpr std::uint16_t ERROR_SUMMARY = 0x0080, BUSY = 0x8000, STACK_FAULT = 0x0040;

std::uint16_t control = INITIAL_CONTROL;
std::uint16_t status = 0;
ExceptionHook exception_hook = nullptr;

bool unmasked_pending() { return (status & ~control & EXCEPTION_MASKS) != 0; }

void note(std::uint16_t flags) {
  status |= flags;
  if (unmasked_pending()) status |= ERROR_SUMMARY | BUSY;
}

// The exception code of the pending exceptions, the first of them in the processor's order.
DWORD exception_code(std::uint16_t unmasked) {
  if (unmasked & EXC_INVALID) return STATUS_FLOAT_INVALID_OPERATION;
  if (unmasked & EXC_ZERO_DIVIDE) return STATUS_FLOAT_DIVIDE_BY_ZERO;
  if (unmasked & EXC_OVERFLOW) return STATUS_FLOAT_OVERFLOW;
  if (unmasked & EXC_UNDERFLOW) return STATUS_FLOAT_UNDERFLOW;
  if (unmasked & EXC_DENORMAL) return STATUS_FLOAT_DENORMAL_OPERAND;
  return STATUS_FLOAT_INEXACT_RESULT;
}

[[gnu::noinline]] void deliver(void* frame) {
  const DWORD code = exception_code(status & ~control & EXCEPTION_MASKS);
  status &= static_cast<std::uint16_t>(~(ERROR_SUMMARY | BUSY));
  if (exception_hook) exception_hook(code, frame);
  std::raise(SIGFPE);
}

// Called first in every operation, with the operation's own frame record.
#define DELIVER_PENDING()                                                   \
  do {                                                                      \
    if ((status & ERROR_SUMMARY) != 0) deliver(__builtin_frame_address(0)); \
  } while (false)

}  // namespace

void set_exception_hook(ExceptionHook hook) { exception_hook = hook; }

std::uint16_t control_word() { return control; }

// Loading a control word waits as the x87's load does: an exception already pending is
// delivered first. One that the new word unmasks on a flag already raised is left pending.
[[gnu::noinline]] void set_control_word(std::uint16_t cw) {
  DELIVER_PENDING();
  control = cw;
  note(0);
}

std::uint16_t status_word() { return status; }

void clear_exceptions() {
  status &= static_cast<std::uint16_t>(~(EXCEPTION_MASKS | STACK_FAULT | ERROR_SUMMARY | BUSY));
}

namespace unit {

[[gnu::noinline]] core::Value multiply(core::Value a, core::Value b) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  const core::Value r = core::multiply(a, b, control, flags);
  note(flags);
  return r;
}

[[gnu::noinline]] core::Value divide(core::Value a, core::Value b) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  const core::Value r = core::divide(a, b, control, flags);
  note(flags);
  return r;
}

[[gnu::noinline]] core::Value add(core::Value a, core::Value b, bool subtract) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  const core::Value r = core::add(a, b, subtract, control, flags);
  note(flags);
  return r;
}

[[gnu::noinline]] core::Order compare(core::Value a, core::Value b, bool ordered) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  const core::Order r = core::compare(a, b, ordered, flags);
  note(flags);
  return r;
}

[[gnu::noinline]] core::Value load(std::uint64_t bits, const core::Layout& layout) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  const core::Value r = core::load(bits, layout, flags);
  note(flags);
  return r;
}

[[gnu::noinline]] std::uint64_t store(core::Value v, const core::Layout& layout) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  const std::uint64_t r = core::store(v, layout, control, flags);
  note(flags);
  return r;
}

[[gnu::noinline]] void test(core::Value v) {
  DELIVER_PENDING();
  std::uint16_t flags = 0;
  core::compare(v, core::zero(false), true, flags);
  note(flags);
}

[[gnu::noinline]] void wait() { DELIVER_PENDING(); }

}  // namespace unit

}  // namespace float80
