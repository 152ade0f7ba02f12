// READREAL: a wait for the 80-bit unit before the caller's frame is left and before any byte is
// read, so that a floating-point fault still pending from the caller's last store surfaces here,
// with the caller's frame current; then the token is read.
#include "textio/textrec.h"

namespace product {

#if defined(FLOAT80_SOFTWARE) && defined(__arm__)
// The compiler calls the reading here instead of jumping to it, since the value comes back
// through memory: without a frame, that call's return into main would drop out of the frame
// chain. The arguments (the value's address and the record) are kept over the wait.
[[gnu::naked]] float80::Extended READREAL(TEXTREC&) {
  asm("push {r0, r1, r2, lr}\n\t"
      "bl %c0\n\t"
      "pop {r0, r1, r2, lr}\n\t"
      "b %c1"
      :
      : "i"(float80::unit::wait), "i"(read_real_token));
}
#elif defined(FLOAT80_SOFTWARE)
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
