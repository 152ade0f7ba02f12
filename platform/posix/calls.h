// The operating-system calls of the POSIX layer. Every one goes through this table, so that a
// test can make a call fail, write short or be interrupted, and see what the system does then.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

struct PosixCalls {
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*usleep)(useconds_t microseconds);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
  void (*exit)(int code);  // must not return
};

// The calls in force; tests replace entries and put back posix_default_calls.
extern PosixCalls posix_calls;
extern const PosixCalls posix_default_calls;
