// Fault injection into the platform's system-call table: a guard replaces calls for its scope
// and puts the whole table back however the scope is left, with the common failures of reads and
// writes ready (the Nth call fails with an error, is interrupted, would block, moves nothing or
// moves only a few bytes).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "platform/posix/os/os.h"

namespace support {

enum class Transfer { read, write };

class InjectedCalls {
 public:
  InjectedCalls() : saved_(posix_calls) {
    if (active_) std::abort();  // one guard at a time: the wrappers share one plan
    active_ = this;
    inner_ = posix_calls;
    install();
  }
  ~InjectedCalls() {
    posix_calls = saved_;
    active_ = nullptr;
  }
  InjectedCalls(const InjectedCalls&) = delete;
  InjectedCalls& operator=(const InjectedCalls&) = delete;

  // Any entry of the table; a replaced read or write still gets the failures planned here.
  template <typename F>
  InjectedCalls& replace(F PosixCalls::*entry, F fn) {
    inner_.*entry = fn;
    install();
    return *this;
  }

  // Call nth (1 is the first made after the guard was set up) fails with error and moves nothing.
  InjectedCalls& fail(Transfer t, int nth, int error) { return plan(t, nth, Fault::error, error); }
  InjectedCalls& interrupt(Transfer t, int nth) { return fail(t, nth, EINTR); }
  InjectedCalls& would_block(Transfer t, int nth) { return fail(t, nth, EAGAIN); }
  // Call nth moves no byte: a read sees the end of the input, a write reports nothing written.
  InjectedCalls& zero_length(Transfer t, int nth) { return plan(t, nth, Fault::zero_length, 0); }
  // Call nth moves one byte at most.
  InjectedCalls& short_transfer(Transfer t, int nth) { return plan(t, nth, Fault::one_byte, 0); }
  // Every call moves at most most bytes.
  InjectedCalls& short_transfers(Transfer t, std::size_t most) {
    plans_[index(t)].most = most;
    return *this;
  }

  // The calls made so far, and whether the planned fault has been reached.
  int calls(Transfer t) const { return plans_[index(t)].calls; }
  bool reached(Transfer t) const {
    const Plan& p = plans_[index(t)];
    return p.fault != Fault::none && p.calls >= p.nth;
  }

 private:
  enum class Fault { none, error, zero_length, one_byte };
  struct Plan {
    Fault fault = Fault::none;
    int nth = 0, error = 0;
    std::size_t most = static_cast<std::size_t>(-1);
    int calls = 0;
  };

  static int index(Transfer t) { return t == Transfer::read ? 0 : 1; }

  InjectedCalls& plan(Transfer t, int nth, Fault fault, int error) {
    Plan& p = plans_[index(t)];
    p.fault = fault;
    p.nth = nth;
    p.error = error;
    return *this;
  }

  void install() {
    posix_calls = inner_;
    posix_calls.read = read;
    posix_calls.write = write;
  }

  // The count a call may move, or -1 with errno set when it fails.
  static ssize_t allowance(Plan& p, std::size_t count) {
    ++p.calls;
    if (count > p.most) count = p.most;
    if (p.fault == Fault::none || p.calls != p.nth) return static_cast<ssize_t>(count);
    switch (p.fault) {
      case Fault::error: errno = p.error; return -1;
      case Fault::zero_length: return 0;
      default: return count > 1 ? 1 : static_cast<ssize_t>(count);
    }
  }

  static ssize_t read(int fd, void* buffer, size_t count) {
    const ssize_t n = allowance(active_->plans_[0], count);
    if (n <= 0) return n;
    return active_->inner_.read(fd, buffer, static_cast<size_t>(n));
  }
  static ssize_t write(int fd, const void* buffer, size_t count) {
    const ssize_t n = allowance(active_->plans_[1], count);
    if (n <= 0) return n;
    return active_->inner_.write(fd, buffer, static_cast<size_t>(n));
  }

  inline static InjectedCalls* active_ = nullptr;
  PosixCalls saved_, inner_;
  Plan plans_[2];
};

}  // namespace support
