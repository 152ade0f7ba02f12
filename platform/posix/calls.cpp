// The default table of operating-system calls.
#include "platform/posix/calls.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// The system's open is variadic, so its address does not fit the table's three-parameter pointer;
// this wrapper has the exact type.
int open_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
void exit_now(int code) { ::_exit(code); }
}  // namespace

const PosixCalls posix_default_calls = {
    ::read, ::write, open_file, ::close, ::fstat, ::usleep, ::poll, exit_now,
};

PosixCalls posix_calls = posix_default_calls;
