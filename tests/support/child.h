// Runs a program, or a routine of the test binary, as a child process and collects what it
// wrote and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "support/child_process.h"

namespace child {

// A program's whole run, as the runners below give it.
struct Result : Ending {
  std::string out;
  bool waited = false;  // the child was seen waiting in the call the runner waited for
};

enum class Output { pipe, file, full_device, closed_pipe, size_limited_file };

// Which standard descriptor the child gets in non-blocking mode.
enum class NonBlocking { input, output };

namespace detail {

inline void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

[[noreturn]] inline void exec(const char* path) {
  execl(path, path, static_cast<char*>(nullptr));
  _exit(127);
}

// The descriptor standard output goes to for output, opened in the parent; -1 for a pipe.
inline int output_descriptor(Output output) {
  if (output == Output::full_device) return open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (output != Output::file && output != Output::size_limited_file) return OUTPUT_PIPE;
  char file_name[] = "/tmp/child_out_XXXXXX";
  const int file = mkstemp(file_name);
  if (file >= 0) unlink(file_name);
  return file;
}

}  // namespace detail

inline Result run(const char* path, const std::string& input, Output output = Output::pipe) {
  const int descriptor = detail::output_descriptor(output);
  Process child({.output = descriptor}, [&](int) {
    const rlimit none = {0, 0};
    if (output == Output::size_limited_file) setrlimit(RLIMIT_FSIZE, &none);
    detail::exec(path);
  });
  if (output == Output::closed_pipe) child.close_output();
  child.feed(input);
  child.close_input();
  Result r;
  r.out = child.output();
  child.wait(r);
  if (descriptor >= 0 && output != Output::full_device) {
    lseek(descriptor, 0, SEEK_SET);
    detail::read_all(descriptor, r.out);
  }
  if (descriptor >= 0) close(descriptor);
  return r;
}

// Runs the program with one standard descriptor non-blocking, and makes it wait there: the input
// comes only once the program sleeps in poll(); for the output the pipe is kept full of filler
// bytes until then (out holds only what the program wrote).
inline Result run_when_waiting(const char* path, const std::string& input, NonBlocking which) {
  constexpr int SMALLEST_PIPE = 4096;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  std::size_t filled = 0;
  if (which == NonBlocking::output) {
    fcntl(out[1], F_SETPIPE_SZ, SMALLEST_PIPE);
    detail::set_nonblocking(out[1]);
    const std::string filler(SMALLEST_PIPE, 'f');
    for (ssize_t n; (n = write(out[1], filler.data(), filler.size())) > 0;) filled += n;
  }
  Process child({.output = out[1]}, [&](int) {
    if (which == NonBlocking::input) detail::set_nonblocking(0);
    detail::exec(path);
  });
  close(out[1]);
  const auto give_input = [&] {
    child.feed(input);
    child.close_input();
  };
  if (which == NonBlocking::output) give_input();
  Result r;
  r.waited = child.blocked_in(SYS_poll, SYS_ppoll);
  if (which == NonBlocking::input) give_input();
  detail::read_all(out[0], r.out);
  close(out[0]);
  r.out.erase(0, filled);
  child.wait(r);
  return r;
}

// Runs the program on input that ends without closing the pipe, waits until the program sleeps
// reading more, and sends it sig.
inline Result run_until_signal(const char* path, const std::string& input, int sig) {
  Process child({}, [&](int) {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    detail::exec(path);
  });
  child.feed(input);
  Result r;
  r.waited = child.blocked_in(SYS_read, SYS_readv);
  child.send(sig);
  r.out = child.output();
  child.close_input();
  child.wait(r);
  return r;
}

// Runs routine, which must end the process, with standard output and error on one pipe.
inline Result run_routine(void (*routine)()) {
  Process child({.input = false, .error_too = true}, [&](int) { routine(); });
  Result r;
  r.out = child.output();
  child.wait(r);
  return r;
}

}  // namespace child
