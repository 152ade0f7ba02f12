// Writes that go out whole, for the terminal's sequences, signal handlers included.
#include <cerrno>

#include "platform/posix/os/os.h"

bool posix_write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = posix_calls.write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd ready = {fd, POLLOUT, 0};
      posix_calls.poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}
