// Runs a program, or a routine of the test binary, as a child process and collects what it
// wrote and its exit code.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace child {

enum class Output { pipe, file, full_device, closed_pipe };

struct Result {
  std::string out;
  int exit_code = -1;  // -1 when it ended by a signal
  int signal = 0;
};

namespace detail {

inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

inline void wait_for(pid_t pid, Result& r) {
  int status;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

}  // namespace detail

inline Result run(const char* path, const std::string& input, Output output = Output::pipe) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  char file_name[] = "/tmp/child_output_XXXXXX";
  const int file = output == Output::file ? mkstemp(file_name) : -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (output == Output::full_device)
      dup2(open("/dev/full", O_WRONLY), 1);
    else
      dup2(output == Output::file ? file : out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    alarm(10);  // a program that waits for input it never gets must not hang the tests
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (output == Output::closed_pipe) close(out[0]);
  ssize_t ignored = write(in[1], input.data(), input.size());
  (void)ignored;
  close(in[1]);
  Result r;
  if (output == Output::pipe) r.out = detail::read_all(out[0]);
  if (output != Output::closed_pipe) close(out[0]);
  detail::wait_for(pid, r);
  if (output == Output::file) {
    lseek(file, 0, SEEK_SET);
    r.out = detail::read_all(file);
    close(file);
    unlink(file_name);
  }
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
  r.out = detail::read_all(out[0]);
  close(out[0]);
  detail::wait_for(pid, r);
  return r;
}

}  // namespace child
