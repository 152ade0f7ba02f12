// Handles and files: GetStdHandle, ReadFile, WriteFile and their kin over descriptors.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/console_model/console_model.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/plain_terminal.h"

namespace {

// Records the Windows error for an errno value and gives result.
template <typename T>
T fail(int error, T result) {
  posix_set_last_error(posix_windows_error(error));
  return result;
}

// A descriptor left non-blocking gives EAGAIN where a blocking one would wait: wait here until it
// is ready for events, so that the call can be made again. False (errno set) when waiting failed.
bool wait_until_ready(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  int rc;
  do rc = posix_calls.poll(&p, 1, -1);
  while (rc < 0 && errno == EINTR);
  return rc >= 0;
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

HANDLE GetStdHandle(DWORD nStdHandle) {
  switch (nStdHandle) {
    case STD_INPUT_HANDLE: return &posix_std_handle(0);
    case STD_OUTPUT_HANDLE: return &posix_std_handle(1);
    case STD_ERROR_HANDLE: return &posix_std_handle(2);
    default: posix_set_last_error(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
}

DWORD GetFileType(HANDLE hFile) {
  PosixHandle* h = posix_handle(hFile);
  if (!h) return fail(EBADF, FILE_TYPE_UNKNOWN);
  if (h->kind != HandleKind::file) return FILE_TYPE_CHAR;
  struct stat st;
  if (posix_calls.fstat(h->fd, &st) != 0) return fail(errno, FILE_TYPE_UNKNOWN);
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
  return FILE_TYPE_UNKNOWN;
}

// One read: a terminal in its line mode gives one typed line, as a console does.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, OVERLAPPED*) {
  *lpNumberOfBytesRead = 0;
  PosixHandle* h = posix_handle(hFile);
  if (!h) return fail(EBADF, FALSE);
  ssize_t n;
  do n = posix_calls.read(h->fd, lpBuffer, nNumberOfBytesToRead);
  while (n < 0 && (errno == EINTR || (would_block(errno) && wait_until_ready(h->fd, POLLIN))));
  if (n < 0) return fail(errno, FALSE);
  *lpNumberOfBytesRead = static_cast<DWORD>(n);
  return TRUE;
}

namespace {

// Writes everything; a failure gives how much went out before it and the error.
BOOL write_all(int fd, const char* bytes, DWORD count, DWORD& done) {
  std::size_t written;
  const bool whole = posix_write_all(fd, bytes, count, &written);
  done = static_cast<DWORD>(written);
  if (whole) return TRUE;
  posix_set_last_error(errno == 0 ? ERROR_WRITE_FAULT : posix_windows_error(errno));
  return FALSE;
}

// A plain terminal is sent what the console would show, a piece at a time; what counts as
// written is the bytes given, up to the piece that failed.
BOOL write_shown(int fd, const char* bytes, DWORD count, DWORD& done) {
  constexpr DWORD PIECE = 256;
  char shown[PIECE * PLAIN_BYTES_PER_BYTE];
  for (done = 0; done < count;) {
    const DWORD piece = count - done < PIECE ? count - done : PIECE;
    DWORD sent;
    const auto length = static_cast<DWORD>(plain_terminal_text(bytes + done, piece, shown));
    if (!write_all(fd, shown, length, sent)) return FALSE;
    done += piece;
  }
  return TRUE;
}

}  // namespace

// Writes everything, as a synchronous write does on Windows: short writes go on, interrupted
// ones and ones that would block are made again; a failure reports how much went out before it.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, OVERLAPPED*) {
  *lpNumberOfBytesWritten = 0;
  PosixHandle* h = posix_handle(hFile);
  if (!h) return fail(EBADF, FALSE);
  const char* bytes = static_cast<const char*>(lpBuffer);
  switch (h->kind) {
    case HandleKind::console_screen:
      return posix_console_write(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
    case HandleKind::plain_terminal:
      return write_shown(h->fd, bytes, nNumberOfBytesToWrite, *lpNumberOfBytesWritten);
    default: return write_all(h->fd, bytes, nNumberOfBytesToWrite, *lpNumberOfBytesWritten);
  }
}

// Opens a named file: the name is a path and nothing else (no shell, no device names); the
// descriptor is not inherited by children and never becomes a controlling terminal.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, SECURITY_ATTRIBUTES*,
                   DWORD dwCreationDisposition, DWORD, HANDLE) {
  PosixHandle* slot = posix_new_file_handle();
  if (!slot) return fail(EMFILE, INVALID_HANDLE_VALUE);
  if (lpFileName[0] == '\0') return fail(ENOENT, INVALID_HANDLE_VALUE);

  int flags = O_CLOEXEC | O_NOCTTY;
  const bool reads = dwDesiredAccess & GENERIC_READ, writes = dwDesiredAccess & GENERIC_WRITE;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (dwCreationDisposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
  int fd;
  do fd = posix_calls.open(lpFileName, flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(errno, INVALID_HANDLE_VALUE);
  *slot = {fd, true, HandleKind::file};
  return slot;
}

BOOL CloseHandle(HANDLE hObject) {
  PosixHandle* h = posix_handle(hObject);
  if (!h) return fail(EBADF, FALSE);
  int rc = posix_calls.close(h->fd);  // never retried: the descriptor is gone either way
  int error = errno;
  posix_free_file_handle(*h);
  return rc == 0 ? TRUE : fail(error, FALSE);
}
