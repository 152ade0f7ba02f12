// Writes that go out whole, for the terminal's sequences, signal handlers included.
#include <cerrno>

#include "platform/posix/os/os.h"

namespace {

// Once the process is ending, a descriptor that cannot take bytes now is not waited for.
bool may_write(int fd) {
  if (!posix_ending) return true;
  pollfd ready = {fd, POLLOUT, 0};
  if (posix_calls.poll(&ready, 1, 0) > 0 && (ready.revents & POLLOUT)) return true;
  errno = EAGAIN;
  return false;
}

}  // namespace

bool posix_write_all(int fd, const char* bytes, std::size_t length, std::size_t* written) {
  std::size_t done = 0;
  bool whole = true;
  while (done < length) {
    if (!may_write(fd)) {
      whole = false;
      break;
    }
    const ssize_t n = posix_calls.write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready = {fd, POLLOUT, 0};
      posix_calls.poll(&ready, 1, posix_ending ? 0 : -1);
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = 0;
      whole = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written) *written = done;
  return whole;
}
