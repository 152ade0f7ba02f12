// The default table of operating-system calls.
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/os/os.h"

namespace {
// open is variadic, so its address does not fit the table's three-parameter pointer; ioctl below
// needs the same.
int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int make_pipe(int fds[2], int flags) { return ::pipe2(fds, flags); }
int control(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}
pid_t process_group() { return ::getpgrp(); }
// Skips atexit handlers and stdio flushing.
void exit_now(int code) { ::_exit(code); }
}  // namespace

// Filled by position, in PosixCalls's member order: swapping getpid and getppid, of one type,
// would still compile.
const PosixCalls posix_default_calls = {
    ::read,
    ::write,
    open_file,
    ::close,
    ::fstat,
    ::poll,
    make_pipe,
    ::isatty,
    ::tcgetattr,
    ::tcsetattr,
    control,
    ::tcgetpgrp,
    ::getpid,
    ::getppid,
    process_group,
    ::getsid,
    ::kill,
    ::raise,
    ::sigaction,
    ::sigprocmask,
    ::sigpending,
    ::sigaltstack,
    ::process_vm_readv,
    ::clock_gettime,
    ::usleep,
    exit_now,
};

// A copy, so replaced entries leave the defaults intact.
PosixCalls posix_calls = posix_default_calls;

// Null until set; test before calling.
void (*posix_before_signal_end)() = nullptr;
volatile std::sig_atomic_t posix_ending = 0;
