// errno values as Windows error numbers, and the last-error slot.
#include <cerrno>

#include "platform/posix/os/os.h"

namespace {
// Keeps one error number for the whole process and translates errno values into such numbers.
// Reading the slot does not clear it, and posix_windows_error stores nothing: its result must be
// passed to posix_set_last_error to be seen by GetLastError.
DWORD last_error = 0;
}

void posix_set_last_error(DWORD error) { last_error = error; }

DWORD GetLastError() { return last_error; }

// Several errno values may share one result, so the errno cannot be recovered from it. A value not
// listed, 0 included, becomes ERROR_GEN_FAILURE.
DWORD posix_windows_error(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EIO: return ERROR_GEN_FAILURE;
    case ETXTBSY:
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EAGAIN: return ERROR_NO_DATA;
    default: return ERROR_GEN_FAILURE;
  }
}
