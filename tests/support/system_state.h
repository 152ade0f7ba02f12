// One reset of the system's global state, so that every fixture starts from the state a process
// starts with: no pending result, unopened streams, an uncaptured console, no key pending, no
// terminal, and the platform's real system calls.
#pragma once

#include "console/crt.h"
#include "lifecycle/lifecycle.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/state.h"
#include "textio/textrec.h"

namespace support {

inline void reset_system_state() {
  using namespace product;
  INOUTRES = 0;
  operatingsystem_result = 0;
  ERRORCODE = 0;
  ERRORADDR = ERRORBASE = nullptr;
  EXCEPTLEVEL = 0;
  EXITPROC = INITPROC = nullptr;
  ERRNO = 0;
  for (TEXTREC* t : {&INPUT, &OUTPUT, &ERROUTPUT, &STDOUT, &STDERR}) *t = TEXTREC{};
  STDINPUTHANDLE = STDOUTPUTHANDLE = STDERRORHANDLE = nullptr;
  WINDMINX = WINDMINY = WINDMAXX = WINDMAXY = 0;
  CURRX = CURRY = 0;
  TEXTATTR = 0;
  SCANCODE = 0;
  SPECIALKEY = false;
  DOINGNUMCHARS = false;
  DOINGNUMCODE = 0;
  terminal_state_reset();
  posix_calls = posix_default_calls;
}

}  // namespace support
