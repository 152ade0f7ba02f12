// Runs a program, or a routine of the test binary, as a child process and collects what it
// wrote and its exit code.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace child {

enum class Output { pipe, file, full_device, closed_pipe, size_limited_file };

// Which standard descriptor the child gets in non-blocking mode.
enum class NonBlocking { input, output };

struct Result {
  std::string out;
  int exit_code = -1;  // -1 when it ended by a signal
  int signal = 0;
  bool waited = false;  // the child was seen waiting in poll() for its descriptor
};

namespace detail {

inline void collect(pid_t pid, Result& r) {
  int status;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

inline void read_all(int fd, std::string& into) {
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, n);
}

// The parent may write to a child that has ended already; the child gets the default action back,
// so that the program's own handling of a closed pipe is what the tests see.
inline void ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }
inline void default_sigpipe() { signal(SIGPIPE, SIG_DFL); }

inline void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Whether the child is blocked now in one of two system calls (given by number).
inline bool sleeps_in(pid_t pid, long call, long other_call) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  long number = -1;  // a running process shows "running" instead of a number
  const bool sleeping = std::fscanf(f, "%ld", &number) == 1;
  std::fclose(f);
  return sleeping && (number == call || number == other_call);
}

// Waits, for at most ten seconds, until the child sleeps in one of the two calls; false when it
// ended first or never got there.
inline bool wait_until_in(pid_t pid, long call, long other_call) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (sleeps_in(pid, call, other_call)) return true;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == pid)
      return false;
    usleep(1000);
  }
  return false;
}

// In the child: the pipe ends as standard input and output (output on out_fd), the pipes
// closed, a bound on the run, then the program.
[[noreturn]] inline void exec_child(const char* path, const int (&in)[2], const int (&out)[2],
                                    int out_fd) {
  default_sigpipe();
  dup2(in[0], 0);
  dup2(out_fd, 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
  alarm(10);  // a program that waits for input it never gets must not hang the tests
#ifdef PRODUCT_EMULATOR
  // A program for another processor runs under the emulator the build names.
  execl(PRODUCT_EMULATOR, PRODUCT_EMULATOR, path, static_cast<char*>(nullptr));
#else
  execl(path, path, static_cast<char*>(nullptr));
#endif
  _exit(127);
}

}  // namespace detail

inline Result run(const char* path, const std::string& input, Output output = Output::pipe) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  char file_name[] = "/tmp/child_out_XXXXXX";
  const bool to_file = output == Output::file || output == Output::size_limited_file;
  const int file = to_file ? mkstemp(file_name) : -1;
  if (file >= 0) unlink(file_name);
  detail::ignore_sigpipe();
  pid_t pid = fork();
  if (pid == 0) {
    const rlimit none = {0, 0};
    if (output == Output::size_limited_file) setrlimit(RLIMIT_FSIZE, &none);
    const int out_fd = output == Output::full_device ? open("/dev/full", O_WRONLY)
                       : to_file                     ? file
                                                     : out[1];
    detail::exec_child(path, in, out, out_fd);
  }
  close(in[0]);
  close(out[1]);
  if (output == Output::closed_pipe) close(out[0]);
  ssize_t ignored = write(in[1], input.data(), input.size());
  (void)ignored;
  close(in[1]);
  Result r;
  if (output != Output::closed_pipe) {
    detail::read_all(out[0], r.out);
    close(out[0]);
  }
  detail::collect(pid, r);
  if (file >= 0) {
    lseek(file, 0, SEEK_SET);
    detail::read_all(file, r.out);
    close(file);
  }
  return r;
}

// Runs the program with one standard descriptor non-blocking, and makes it wait there: the input
// comes only once the program sleeps in poll(); for the output the pipe is kept full of filler
// bytes until then (out holds only what the program wrote).
inline Result run_when_waiting(const char* path, const std::string& input, NonBlocking which) {
  constexpr int SMALLEST_PIPE = 4096;
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  std::size_t filled = 0;
  if (which == NonBlocking::input) {
    detail::set_nonblocking(in[0]);
  } else {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
    close(in[1]);
    fcntl(out[1], F_SETPIPE_SZ, SMALLEST_PIPE);
    detail::set_nonblocking(out[1]);
    const std::string filler(SMALLEST_PIPE, 'f');
    for (ssize_t n; (n = write(out[1], filler.data(), filler.size())) > 0;) filled += n;
  }
  detail::ignore_sigpipe();
  pid_t pid = fork();
  if (pid == 0) detail::exec_child(path, in, out, out[1]);
  close(in[0]);
  close(out[1]);
  Result r;
  r.waited = detail::wait_until_in(pid, SYS_poll, SYS_ppoll);
  if (which == NonBlocking::input) {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
    close(in[1]);
  }
  detail::read_all(out[0], r.out);
  close(out[0]);
  r.out.erase(0, filled);
  detail::collect(pid, r);
  return r;
}

// Runs the program on input that ends without closing the pipe, waits until the program sleeps
// reading more, and sends it sig.
inline Result run_until_signal(const char* path, const std::string& input, int sig) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    detail::exec_child(path, in, out, out[1]);
  }
  close(in[0]);
  close(out[1]);
  ssize_t ignored = write(in[1], input.data(), input.size());
  (void)ignored;
  Result r;
  r.waited = detail::wait_until_in(pid, SYS_read, SYS_readv);
  kill(pid, sig);
  detail::read_all(out[0], r.out);
  close(out[0]);
  close(in[1]);
  detail::collect(pid, r);
  return r;
}

// Runs routine, which must end the process, with standard output and error on one pipe.
inline Result run_routine(void (*routine)()) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    alarm(10);
    routine();
    _exit(127);
  }
  close(out[1]);
  Result r;
  detail::read_all(out[0], r.out);
  close(out[0]);
  detail::collect(pid, r);
  return r;
}

}  // namespace child
