// The handle objects: the three standard descriptors and the files opened by name.
#include "platform/posix/os/os.h"

namespace {
// Handles are addresses of elements in two fixed arrays, so nothing is allocated.
PosixHandle std_handles[3] = {{0, true}, {1, true}, {2, true}};
PosixHandle file_handles[MAX_OPEN_FILES];
}  // namespace

PosixHandle& posix_std_handle(int fd) { return std_handles[fd]; }

// Compares addresses before reading any field, so an unknown pointer is never dereferenced.
PosixHandle* posix_handle(HANDLE handle) {
  auto* h = static_cast<PosixHandle*>(handle);
  for (PosixHandle& s : std_handles)
    if (h == &s) return h;
  for (PosixHandle& f : file_handles)
    if (h == &f && f.in_use) return h;
  return nullptr;
}

// Does not reserve the object: until in_use is set, the next call returns the same one.
PosixHandle* posix_new_file_handle() {
  for (PosixHandle& f : file_handles)
    if (!f.in_use) return &f;
  return nullptr;
}

void posix_free_file_handle(PosixHandle& handle) {
  if (&handle >= file_handles && &handle < file_handles + MAX_OPEN_FILES) handle = PosixHandle{};
}
