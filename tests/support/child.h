// Runs a program as a child process over pipes and collects what it wrote and its exit code.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace child {

enum class Output { pipe, full_device, closed_pipe };

struct Result {
  std::string out;
  int exit_code = -1;  // -1 when it ended by a signal
  int signal = 0;
};

inline Result run(const char* path, const std::string& input, Output output = Output::pipe) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (output == Output::full_device) {
      int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    } else {
      dup2(out[1], 1);
    }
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
  if (output != Output::closed_pipe) {
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, n);
    close(out[0]);
  }
  int status;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace child
