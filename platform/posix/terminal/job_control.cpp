// Job control: the foreground group and orphaned process groups, read from the terminal and
// from /proc.
#include "platform/posix/terminal/job_control.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/os/os.h"

namespace {

struct ProcessIds {
  pid_t parent, group, session;
};

// The fields after the command name in /proc/PID/stat: state, parent, group, session. The name
// is in parentheses and may hold any byte, so the fields begin after its last ')'.
bool read_ids(pid_t pid, ProcessIds& ids) {
  constexpr int PATH_SIZE = 32, STAT_SIZE = 512, BASE = 10;
  constexpr int PARENT = 1, SESSION = 3;  // fields after the name; the state is field 0
  char path[PATH_SIZE] = "/proc/";
  char* end = append_decimal(path + sizeof "/proc/" - 1, pid);
  for (const char* s = "/stat"; *s; ++s) *end++ = *s;
  *end = '\0';
  const int fd = posix_calls.open(path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  char stat[STAT_SIZE];
  const ssize_t n = posix_calls.read(fd, stat, sizeof stat - 1);
  posix_calls.close(fd);
  if (n <= 0) return false;
  stat[n] = '\0';
  const char* p = nullptr;
  for (ssize_t i = 0; i < n; ++i)
    if (stat[i] == ')') p = stat + i + 1;
  if (!p) return false;
  pid_t fields[SESSION + 1] = {};
  int field = -1;
  for (; *p && field <= SESSION; ++p) {
    if (*p == ' ')
      ++field;
    else if (field >= PARENT && *p >= '0' && *p <= '9')
      fields[field] = fields[field] * BASE + (*p - '0');
  }
  ids = {fields[PARENT], fields[PARENT + 1], fields[SESSION]};
  return field > SESSION;
}

}  // namespace

TerminalOwner terminal_owner(int terminal_fd) {
  const pid_t foreground = posix_calls.tcgetpgrp(terminal_fd);
  if (foreground == posix_calls.getpgrp()) return TerminalOwner::process;
  if (foreground >= 0) return TerminalOwner::another_group;
  return errno == ENOTTY ? TerminalOwner::process : TerminalOwner::nobody;
}

bool process_group_orphaned() {
  const pid_t group = posix_calls.getpgrp(), session = posix_calls.getsid(0);
  ProcessIds ids;
  for (pid_t pid = posix_calls.getppid(); pid > 0; pid = ids.parent) {
    if (!read_ids(pid, ids)) return false;
    if (ids.group != group) return ids.session != session;
  }
  return true;
}
