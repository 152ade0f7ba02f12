// The plain-handle device: stream slots over ReadFile and WriteFile on an OS handle.
#include "textio/textrec.h"

namespace product {

// Output to a character device (a console) is written at every line end; to a file or pipe only
// when the buffer fills or is flushed.
void install_plain_device(TEXTREC& t) {
  t.CLOSEPROC = FILECLOSEFUNC;
  if (t.MODE == MODE_INPUT) {
    t.TRANSFERPROC = FILEREADFUNC;
    t.FLUSHPROC = nullptr;
  } else {
    t.TRANSFERPROC = FILEWRITEFUNC;
    t.FLUSHPROC = DO_ISDEVICE(t.HANDLE) ? FILEWRITEFUNC : nullptr;
  }
}

// Opens the stream's NAME as a path, for reading (it must exist) or for writing (it is created
// or emptied). The empty name stands for the standard input or output.
void FILEOPENFUNC(TEXTREC& t) {
  if (t.MODE != MODE_INPUT) t.MODE = MODE_OUTPUT;
  const bool input = t.MODE == MODE_INPUT;
  if (t.NAME[0] == '\0') {
    t.HANDLE = input ? STDINPUTHANDLE : STDOUTPUTHANDLE;
  } else {
    t.HANDLE = CreateFileA(t.NAME, input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (t.HANDLE == INVALID_HANDLE_VALUE) {
      t.HANDLE = UNUSEDHANDLE;
      ERRNO = static_cast<std::int32_t>(GetLastError());
      ERRNO2INOUTRES();
      return;
    }
  }
  install_plain_device(t);
}

void FILEREADFUNC(TEXTREC& t) {
  t.BUFFEREND = DO_READ(t.HANDLE, t.BUFFERPTR, t.BUFFERSIZE);
  t.BUFFERPOS = 0;
}

// The bytes of a failed write are dropped with the rest of the buffer.
void FILEWRITEFUNC(TEXTREC& t) {
  if (t.BUFFERPOS == 0) return;
  if (DO_WRITE(t.HANDLE, t.BUFFERPTR, t.BUFFERPOS) != t.BUFFERPOS) INOUTRES = IO_WRITE_FAILED;
  t.BUFFERPOS = 0;
}

void FILECLOSEFUNC(TEXTREC& t) {
  DO_CLOSE(t.HANDLE);
  t.HANDLE = UNUSEDHANDLE;
}

// A broken pipe is the end of input, not an error.
std::int32_t DO_READ(::HANDLE handle, std::uint8_t* buffer, std::int32_t count) {
  DWORD done = 0;
  if (!ReadFile(handle, buffer, static_cast<DWORD>(count), &done, nullptr)) {
    ERRNO = static_cast<std::int32_t>(GetLastError());
    if (ERRNO == ERROR_BROKEN_PIPE)
      ERRNO = 0;
    else
      ERRNO2INOUTRES();
    return 0;
  }
  return static_cast<std::int32_t>(done);
}

std::int32_t DO_WRITE(::HANDLE handle, const std::uint8_t* buffer, std::int32_t count) {
  DWORD done = 0;
  if (!WriteFile(handle, buffer, static_cast<DWORD>(count), &done, nullptr)) {
    ERRNO = static_cast<std::int32_t>(GetLastError());
    ERRNO2INOUTRES();
  }
  return static_cast<std::int32_t>(done);
}

bool DO_ISDEVICE(::HANDLE handle) { return GetFileType(handle) == FILE_TYPE_CHAR; }

void DO_CLOSE(::HANDLE handle) {
  if (!DO_ISDEVICE(handle)) CloseHandle(handle);
}

// The device errors from write-protected to general failure keep their order from 150 on;
// sharing and existence errors count as a denied access; every other error passes through.
void ERRNO2INOUTRES() {
  constexpr std::int32_t DEVICE_ERROR_OFFSET = 150 - ERROR_WRITE_PROTECT;
  const std::int32_t e = ERRNO;
  if (e >= static_cast<std::int32_t>(ERROR_WRITE_PROTECT) &&
      e <= static_cast<std::int32_t>(ERROR_GEN_FAILURE))
    INOUTRES = static_cast<std::uint16_t>(e + DEVICE_ERROR_OFFSET);
  else if (e == ERROR_SHARING_VIOLATION || e == ERROR_DIR_NOT_EMPTY || e == ERROR_ALREADY_EXISTS)
    INOUTRES = IO_ACCESS_DENIED;
  else
    INOUTRES = static_cast<std::uint16_t>(e);
  ERRNO = 0;
}

}  // namespace product
