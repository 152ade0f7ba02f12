// The five standard streams on the standard handles, opened at start-up.
#include "textio/textrec.h"

namespace product {

TEXTREC INPUT, OUTPUT, ERROUTPUT, STDOUT, STDERR;
::HANDLE STDINPUTHANDLE, STDOUTPUTHANDLE, STDERRORHANDLE;

// Open at once on the plain-handle device: the open slot is not called.
void OPENSTDIO(TEXTREC& t, std::int32_t mode, ::HANDLE handle) {
  ASSIGN(t, ShortString<0>{});
  t.HANDLE = handle;
  t.MODE = mode;
  install_plain_device(t);
}

// Each opened on the plain-handle device; the console device re-creates INPUT and OUTPUT later.
void SYSINITSTDIO() {
  STDINPUTHANDLE = GetStdHandle(STD_INPUT_HANDLE);
  STDOUTPUTHANDLE = GetStdHandle(STD_OUTPUT_HANDLE);
  STDERRORHANDLE = GetStdHandle(STD_ERROR_HANDLE);
  OPENSTDIO(INPUT, MODE_INPUT, STDINPUTHANDLE);
  OPENSTDIO(OUTPUT, MODE_OUTPUT, STDOUTPUTHANDLE);
  OPENSTDIO(ERROUTPUT, MODE_OUTPUT, STDERRORHANDLE);
  OPENSTDIO(STDOUT, MODE_OUTPUT, STDOUTPUTHANDLE);
  OPENSTDIO(STDERR, MODE_OUTPUT, STDERRORHANDLE);
}

}  // namespace product
