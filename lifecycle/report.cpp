// The run-time error report on STDOUT: the number and the address, then the backtrace.
#include <csetjmp>
#include <cstdint>

#include "lifecycle/lifecycle.h"

namespace product {

BACKTRACESTRFUNCTYPE BACKTRACESTRFUNC = SYSBACKTRACESTR;
const std::uint16_t MAX_FRAME_DUMP = 8;

namespace {

// The bound of a backtrace written to a file or a pipe rather than a console.
constexpr unsigned MAX_FRAME_DUMP_TO_FILE = 256;

const ShortString<14> RUNTIME_ERROR("Runtime error ");
const ShortString<5> AT(" at $");
const ShortString<3> BACKTRACE_PREFIX("  $");

// Stops where a record names no return address or no caller frame, or where the caller frame
// does not lie above the record: the chain has left the program's frames.
void walk(TEXTREC& t, void* frame, bool device) {
  std::uintptr_t previous = reinterpret_cast<std::uintptr_t>(frame) - 1;
  unsigned count = 0;
  while (reinterpret_cast<std::uintptr_t>(frame) > previous) {
    void* const address = GET_CALLER_ADDR(frame);
    void* const caller = GET_CALLER_FRAME(frame);
    if (!address) return;
    WRITESTRING(0, t, BACKTRACESTRFUNC(address));
    WRITELINEEND(t);
    if (!caller) return;
    ++count;
    if ((count > MAX_FRAME_DUMP && device) || count > MAX_FRAME_DUMP_TO_FILE) return;
    previous = reinterpret_cast<std::uintptr_t>(frame);
    frame = caller;
  }
}

}  // namespace

ShortString<ADDRESS_DIGITS> HEXSTR(void* address) {
  static const char digits[] = "0123456789ABCDEF";
  constexpr int BITS_PER_DIGIT = 4;
  constexpr std::uintptr_t DIGIT_MASK = 0xF;
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  ShortString<ADDRESS_DIGITS> text;
  for (int shift = (ADDRESS_DIGITS - 1) * BITS_PER_DIGIT; shift >= 0; shift -= BITS_PER_DIGIT)
    text.push_back(static_cast<std::uint8_t>(digits[(value >> shift) & DIGIT_MASK]));
  return text;
}

ShortString<255> SYSBACKTRACESTR(void* address) {
  ShortString<255> text;
  text.assign(BACKTRACE_PREFIX.text(), BACKTRACE_PREFIX.length());
  const ShortString<ADDRESS_DIGITS> hex = HEXSTR(address);
  text.append(hex.text(), hex.length());
  return text;
}

// A fault while a record is read ends the walk at once, unreported.
void DUMP_STACK(TEXTREC& t, void* frame) {
  const bool device = DO_ISDEVICE(t.HANDLE);
  std::jmp_buf region;
  if (setjmp(region) == 0) {
    protected_region = &region;
    walk(t, frame, device);
  }
  protected_region = nullptr;
}

void write_report() {
  WRITESTRING(0, STDOUT, RUNTIME_ERROR);
  WRITEUNSIGNED(0, STDOUT, ERRORCODE);
  WRITESTRING(0, STDOUT, AT);
  WRITESTRING(0, STDOUT, HEXSTR(ERRORADDR));
  WRITELINEEND(STDOUT);
  WRITESTRING(0, STDOUT, BACKTRACESTRFUNC(ERRORADDR));
  WRITELINEEND(STDOUT);
  DUMP_STACK(STDOUT, ERRORBASE);
  WRITELINEEND(STDOUT);
}

}  // namespace product
