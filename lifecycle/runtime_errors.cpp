// Run-time errors: the check after every input/output call, and recording an error with the
// place where it surfaced.
#include <csetjmp>

#include "lifecycle/lifecycle.h"

namespace product {

std::uint16_t ERRORCODE = 0;
void* ERRORADDR = nullptr;
void* ERRORBASE = nullptr;
ERRORPROCTYPE ERRORPROC = nullptr;
std::jmp_buf* protected_region = nullptr;

// The result is cleared first, or every write of the report would be skipped. The error lies
// at the return address of this check, in the frame of its caller.
[[gnu::noinline]] void IOCHECK() {
  const std::uint16_t result = INOUTRES;
  if (result == 0) return;
  INOUTRES = 0;
  HANDLEERRORFRAME(result, __builtin_frame_address(0));
}

[[gnu::noinline]] void HANDLEERROR(std::int32_t number) {
  HANDLEERRORADDRFRAME(number, __builtin_return_address(0),
                       GET_CALLER_FRAME(__builtin_frame_address(0)));
}

void HANDLEERRORFRAME(std::int32_t number, void* frame) {
  HANDLEERRORADDRFRAME(number, GET_CALLER_ADDR(frame), GET_CALLER_FRAME(frame));
}

void HANDLEERRORADDRFRAME(std::int32_t number, void* address, void* frame) {
  if (ERRORPROC) ERRORPROC(number, address, frame);
  ERRORCODE = static_cast<std::uint16_t>(number);
  ERRORADDR = address;
  ERRORBASE = frame;
  if (protected_region) std::longjmp(*protected_region, 1);
  HALT(static_cast<std::uint8_t>(ERRORCODE));
}

[[gnu::noinline]] void RUNERROR(std::uint16_t number) {
  ERRORCODE = number;
  ERRORADDR = __builtin_return_address(0);
  ERRORBASE = GET_CALLER_FRAME(__builtin_frame_address(0));
  HALT(static_cast<std::uint8_t>(ERRORCODE));
}

}  // namespace product
