// The operating system as the POSIX layer reaches it: one table of calls, the handles that stand
// for descriptors, Windows error numbers and the clock. Every system call the layer makes goes
// through the table, so that a test can make any of them fail, write short, be interrupted or
// run on a clock of its own, and see what the system does then.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>

#include <csignal>
#include <cstddef>

#include "platform/win32.h"

struct PosixCalls {
  // Descriptors.
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
  int (*pipe)(int fds[2], int flags);
  // Terminals.
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, struct termios* modes);
  int (*tcsetattr)(int fd, int when, const struct termios* modes);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  pid_t (*tcgetpgrp)(int fd);
  // Processes and signals.
  pid_t (*getpid)();
  pid_t (*getppid)();
  pid_t (*getpgrp)();
  pid_t (*getsid)(pid_t pid);
  int (*kill)(pid_t pid, int signal);
  int (*raise)(int signal);
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* old);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);
  int (*sigpending)(sigset_t* set);
  int (*sigaltstack)(const stack_t* stack, stack_t* old);
  ssize_t (*process_vm_readv)(pid_t pid, const iovec* local, unsigned long local_count,
                              const iovec* remote, unsigned long remote_count, unsigned long flags);
  // Time and the end.
  int (*clock_gettime)(clockid_t clock, struct timespec* time);
  int (*usleep)(useconds_t microseconds);
  void (*exit)(int code);  // must not return
};

// The calls in force; tests replace entries and put back posix_default_calls.
extern PosixCalls posix_calls;
extern const PosixCalls posix_default_calls;

// The monotonic clock in milliseconds, for the terminal's short waits.
inline long long now_milliseconds() {
  constexpr long long PER_SECOND = 1000, NANOSECONDS_PER = 1000000;
  timespec t;
  posix_calls.clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * PER_SECOND + t.tv_nsec / NANOSECONDS_PER;
}

// A plain terminal is a file that shows its bytes as the console would (a terminal that cannot
// address the cursor).
enum class HandleKind { file, console_input, console_screen, plain_terminal };

// Each handle stands for a file descriptor.
struct PosixHandle {
  int fd = -1;
  bool in_use = false;
  HandleKind kind = HandleKind::file;
};

// The files a process may have open by name at once.
inline constexpr int MAX_OPEN_FILES = 16;

// The handle object of standard descriptor 0, 1 or 2.
PosixHandle& posix_std_handle(int fd);

// The object behind handle, or nullptr when it is none of ours (or closed).
PosixHandle* posix_handle(HANDLE handle);

// A free handle object for a file opened by name, or nullptr when all are in use; and its
// release.
PosixHandle* posix_new_file_handle();
void posix_free_file_handle(PosixHandle& handle);

void posix_set_last_error(DWORD error);

// The Windows error number for an errno value.
DWORD posix_windows_error(int error);

// What must happen before the process ends by a signal, a fault passed on or a signal sent to
// it: the terminal given back. Async-signal-safe; set by whoever holds something to give back.
extern void (*posix_before_signal_end)();

// A signal that ends the process has come: from now on no write waits for a descriptor that
// cannot take its bytes at once. Set by the handler that notes the signal.
extern volatile std::sig_atomic_t posix_ending;

// Writes all length bytes to fd, as often as the call gives way: interrupted writes are made
// again, and while a non-blocking descriptor is full it is waited for, until posix_ending: then
// what the descriptor cannot take at once is left (errno EAGAIN). False when a write fails
// (errno says why) or takes nothing (errno 0); written, when given, gets the bytes that went
// out. Async-signal-safe.
bool posix_write_all(int fd, const char* bytes, std::size_t length, std::size_t* written = nullptr);

// Appends the decimal digits of a non-negative n to text and gives the new end.
// Async-signal-safe.
char* append_decimal(char* text, long long n);
