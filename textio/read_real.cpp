// READREAL: a wait for the 80-bit unit before the caller's frame is left and before any byte is
// read, so that a floating-point fault still pending from the caller's last store surfaces here,
// with the caller's frame current; then the token is read.
#include "textio/textrec.h"

namespace product {

#if defined(FLOAT80_SOFTWARE)
// This file is built without a frame of its own for READREAL: the unit's wait finds the caller's.
float80::Extended READREAL(TEXTREC& t) {
  float80::wait();
  return read_real_token(t);
}
#else
// The first instruction is an x87 one. The same instructions serve x86-64 and i386.
[[gnu::naked]] float80::Extended READREAL(TEXTREC&) {
  asm("fldz\n\t"
      "fstp %%st(0)\n\t"
      "jmp %P0"
      :
      : "i"(read_real_token));
}
#endif

}  // namespace product
