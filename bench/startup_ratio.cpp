// Whole piped runs of programs, alternated run by run: each gets the same input on a pipe and
// writes into a pipe; prints each program's median time and its ratio to the first program's.
// With --emulator, every program runs under that emulator of its processor.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double piped_run(const char* emulator, const char* path, const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::exit(2);
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::exit(2);
  close(in[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* plain[] = {const_cast<char*>(path), nullptr};
  char* emulated[] = {const_cast<char*>(emulator), const_cast<char*>(path), nullptr};
  char** argv = emulator ? emulated : plain;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) std::exit(2);
  close(in[0]);
  close(out[1]);
  char buffer[4096];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  int status;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  close(out[0]);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* emulator = nullptr;
  if (argc > 2 && std::string(argv[1]) == "--emulator") {
    emulator = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: startup_ratio [--emulator EMULATOR] ROUNDS PROGRAM...  (the first is the "
                 "yardstick)\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const int programs = argc - 2;
  const std::string input = "2 3\n\n";
  std::vector<std::vector<double>> times(static_cast<std::size_t>(programs));
  for (int round = 0; round < rounds; ++round)
    for (int k = 0; k < programs; ++k) {
      const int p = (round + k) % programs;  // each round starts with the next program
      times[p].push_back(piped_run(emulator, argv[2 + p], input));
    }
  const double base = median(times[0]);
  for (int p = 0; p < programs; ++p)
    std::printf("%-40s median %8.1f us   ratio %.3f\n", argv[2 + p], median(times[p]),
                median(times[p]) / base);
  return 0;
}
