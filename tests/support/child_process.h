// The one runner of child processes for the tests: it starts a child on the pipes asked for,
// feeds its input, collects its output and says how it ended.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace child {

// How a child ended: with an exit code, or by a signal.
struct Ending {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;      // the signal that ended it; 0 when it exited
};

// Where the child's standard output goes: a pipe the parent reads, the parent's own, or a
// descriptor of the parent's given in its place.
inline constexpr int OUTPUT_PIPE = -1;
inline constexpr int OUTPUT_INHERITED = -2;

struct Plumbing {
  bool input = true;         // standard input a pipe that the parent feeds, else the parent's
  int output = OUTPUT_PIPE;  // OUTPUT_PIPE, OUTPUT_INHERITED or a descriptor
  bool error_too = false;    // standard error goes where standard output goes
  bool side = false;         // one more pipe, whose writing end the child's body is given
};

// A child that waits for input it never gets must not hang the tests.
inline constexpr unsigned CHILD_SECONDS = 10;

namespace detail {

inline void read_all(int fd, std::string& into) {
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, n);
}

inline void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child: its standard descriptors in place, every other end of the pipes closed, the
// default action of SIGPIPE back (the parent ignores it, since it may write to a child that has
// ended already), a bound on the run, then the body.
[[noreturn]] inline void enter(const Plumbing& plumbing, int (&in)[2], int (&out)[2],
                               int (&side)[2], const std::function<void(int)>& body) {
  const int output = plumbing.output == OUTPUT_PIPE ? out[1] : plumbing.output;
  if (in[0] >= 0) dup2(in[0], 0);
  if (output >= 0) dup2(output, 1);
  if (output >= 0 && plumbing.error_too) dup2(output, 2);
  if (plumbing.output > 2) close(plumbing.output);
  for (int* fd : {&in[0], &in[1], &out[0], &out[1], &side[0]}) close_fd(*fd);
  signal(SIGPIPE, SIG_DFL);
  alarm(CHILD_SECONDS);
  body(side[1]);
  _exit(127);
}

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

}  // namespace detail

// A child process running body, with the parent's ends of its pipes. A child that could not be
// started (no pipe, no fork) feeds nothing, gives nothing and ends with Ending's defaults.
class Process {
 public:
  Process(const Plumbing& plumbing, const std::function<void(int side)>& body) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, side[2] = {-1, -1};
    if ((!plumbing.input || pipe(in) == 0) && (plumbing.output != OUTPUT_PIPE || pipe(out) == 0) &&
        (!plumbing.side || pipe(side) == 0)) {
      signal(SIGPIPE, SIG_IGN);
      pid_ = fork();
      if (pid_ == 0) detail::enter(plumbing, in, out, side, body);
    }
    for (int* fd : {&in[0], &out[1], &side[1]}) detail::close_fd(*fd);
    input_ = in[1];
    output_ = out[0];
    side_ = side[0];
    if (pid_ < 0)
      for (int* fd : {&input_, &output_, &side_}) detail::close_fd(*fd);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // A child that was never waited for is killed and reaped, so that none outlives its test.
  ~Process() {
    for (int* fd : {&input_, &output_, &side_}) detail::close_fd(*fd);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void feed(const std::string& bytes) {
    if (input_ < 0) return;
    ssize_t ignored = write(input_, bytes.data(), bytes.size());
    (void)ignored;
  }
  void close_input() { detail::close_fd(input_); }
  void close_output() { detail::close_fd(output_); }

  // Standard output, read to its end, when it is the parent's pipe.
  std::string output() { return read_to_end(output_); }
  // The side pipe, read to its end.
  std::string side() { return read_to_end(side_); }

  // Waits, for at most CHILD_SECONDS, until the child sleeps in one of the two calls; false
  // when it ended first or never got there.
  bool blocked_in(long call, long other_call) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(CHILD_SECONDS);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (detail::sleeps_in(pid_, call, other_call)) return true;
      siginfo_t ended{};
      if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended.si_pid == pid_)
        return false;
      usleep(1000);
    }
    return false;
  }

  void send(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }

  // Waits for the child's end and records how it ended.
  void wait(Ending& ending) {
    int status;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return;
    pid_ = -1;
    if (WIFEXITED(status)) ending.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  }

 private:
  static std::string read_to_end(int& fd) {
    std::string bytes;
    if (fd >= 0) detail::read_all(fd, bytes);
    detail::close_fd(fd);
    return bytes;
  }

  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, side_ = -1;
};

}  // namespace child
