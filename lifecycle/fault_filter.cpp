// The fault filter: processor faults become run-time errors, handed over to the faulting thread
// through JUMPTOHANDLEERRORFRAME.
#include "float80/float80.h"
#include "lifecycle/lifecycle.h"
#include "lifecycle/machine.h"

namespace product {

// Turns a processor fault into a run-time error number, notes it and lets the faulting thread
// resume in the error code. The filter pushes the fault's address, number and reset flag at index
// EXCEPTLEVEL of three parallel arrays, then points the context at JUMPTOHANDLEERRORFRAME, which
// calls take_up_fault to pop the entry before it enters HANDLEERRORADDRFRAME. A prefetch fault and
// the SSE probe's illegal instruction push nothing, and the thread simply goes on.
std::uint8_t EXCEPTLEVEL = 0;
void* EXCEPTEIP[MAX_EXCEPT_LEVEL];
std::int32_t EXCEPTERROR[MAX_EXCEPT_LEVEL];
bool RESETFPU[MAX_EXCEPT_LEVEL];

namespace {

struct RunTimeError {
  std::int32_t number;
  bool reset_fpu;
};

// Splits the codes that classify does not list: those from here up give 217, lower ones 255, as
// with a breakpoint, 0x80000003.
constexpr DWORD FIRST_ERROR_CODE = 0xC0000000;

RunTimeError classify(DWORD code) {
  switch (code) {
    case STATUS_ACCESS_VIOLATION: return {RTE_ACCESS_VIOLATION, true};
    case STATUS_ILLEGAL_INSTRUCTION: return {RTE_ACCESS_VIOLATION, true};
    case STATUS_ARRAY_BOUNDS_EXCEEDED: return {RTE_BOUNDS_EXCEEDED, false};
    case STATUS_FLOAT_DENORMAL_OPERAND: return {RTE_FLOAT_UNDERFLOW, true};
    case STATUS_FLOAT_DIVIDE_BY_ZERO: return {RTE_DIVISION_BY_ZERO, true};
    case STATUS_FLOAT_INEXACT_RESULT: return {RTE_INVALID_FLOAT_OPERATION, true};
    case STATUS_FLOAT_INVALID_OPERATION: return {RTE_INVALID_FLOAT_OPERATION, true};
    case STATUS_FLOAT_OVERFLOW: return {RTE_FLOAT_OVERFLOW, true};
    case STATUS_FLOAT_STACK_CHECK: return {RTE_INVALID_FLOAT_OPERATION, true};
    case STATUS_FLOAT_UNDERFLOW: return {RTE_FLOAT_UNDERFLOW, true};
    case STATUS_INTEGER_DIVIDE_BY_ZERO: return {RTE_DIVISION_BY_ZERO, true};
    case STATUS_INTEGER_OVERFLOW: return {RTE_INTEGER_OVERFLOW, false};
    case STATUS_PRIVILEGED_INSTRUCTION: return {RTE_PRIVILEGED_INSTRUCTION, false};
    case STATUS_STACK_OVERFLOW: return {RTE_STACK_OVERFLOW, false};
    case STATUS_CONTROL_C_EXIT: return {RTE_SYSTEM_EXCEPTION, true};
    default: return {code >= FIRST_ERROR_CODE ? RTE_SYSTEM_EXCEPTION : RTE_UNKNOWN_EXCEPTION, true};
  }
}

// Segment overrides, operand and address size, lock and the two repeats; REX on x86-64.
bool is_prefix(std::uint8_t b) {
  static constexpr std::uint8_t LEGACY_PREFIXES[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65,
                                                     0x66, 0x67, 0xF0, 0xF2, 0xF3};
  for (std::uint8_t p : LEGACY_PREFIXES)
    if (b == p) return true;
#if defined(__x86_64__)
  constexpr std::uint8_t REX_FIRST = 0x40, REX_LAST = 0x4F;
  return b >= REX_FIRST && b <= REX_LAST;
#else
  return false;
#endif
}

// A prefetch instruction must not fault; where one does, it is run again. Prefixes may fill
// the bytes read, and then there is no opcode in them.
bool is_prefetch(const void* address) {
  constexpr SIZE_T INSTRUCTION_BYTES = 16;
  constexpr std::uint8_t TWO_BYTE_OPCODE = 0x0F, PREFETCH_3DNOW = 0x0D, PREFETCH_SSE = 0x18;
  std::uint8_t code[INSTRUCTION_BYTES];
  SIZE_T read = 0;
  // The address may itself be what could not be accessed, as after a jump to unmapped memory, and
  // a plain read would then fault again inside the filter.
  if (!ReadProcessMemory(GetCurrentProcess(), address, code, INSTRUCTION_BYTES, &read))
    return false;
  SIZE_T i = 0;
  while (i < INSTRUCTION_BYTES && is_prefix(code[i])) ++i;
  // Bytes 66 0F 18 stop the scan at i = 1 and match. After 15 prefixes i + 1 is 16, and the bound
  // fails before code[16] could be read.
  return i + 1 < INSTRUCTION_BYTES && code[i] == TWO_BYTE_OPCODE &&
         (code[i + 1] == PREFETCH_3DNOW || code[i + 1] == PREFETCH_SSE);
}

// The two faults that are no errors; the thread goes on where the context says.
bool dismissed(const EXCEPTION_RECORD& record, CONTEXT& context) {
  if (record.ExceptionCode == STATUS_ACCESS_VIOLATION) return is_prefetch(record.ExceptionAddress);
  if (record.ExceptionCode == STATUS_ILLEGAL_INSTRUCTION &&
      record.ExceptionAddress == reinterpret_cast<void*>(&sse_probe)) {
    HAS_SSE_SUPPORT = false;
    // Steps over the probe's orps to its ret, so CPUCODEINIT continues and sets the unit up
    // without loading MXCSR.
    context.Eip += SSE_PROBE_LENGTH;
    return true;
  }
  return false;
}

HandedOverFault taken_up;

#if defined(FLOAT80_SOFTWARE)
// An unmasked exception of the software unit goes through the filter as the processor's would,
// with the return address into the routine that did the operation as the fault's address and
// that routine's frame current; the hand-over is then taken up at once, on this thread.
void unit_exception(DWORD code, void* frame) {
  void* const address = GET_CALLER_ADDR(frame);
  void* const caller_frame = GET_CALLER_FRAME(frame);
  EXCEPTION_RECORD record = {code, address};
  CONTEXT context = {reinterpret_cast<DWORD_PTR>(caller_frame),
                     reinterpret_cast<DWORD_PTR>(address), stack_segment()};
  EXCEPTION_POINTERS pointers = {&record, &context};
  if (SYSWIN32_I386_EXCEPTION_HANDLER(&pointers) != EXCEPTION_CONTINUE_EXECUTION) return;
  const HandedOverFault* fault = take_up_fault();
  HANDLEERRORADDRFRAME(fault->number, fault->address, caller_frame);
}
#endif

}  // namespace

LONG WINAPI SYSWIN32_I386_EXCEPTION_HANDLER(EXCEPTION_POINTERS* excep) {
  EXCEPTION_RECORD& record = *excep->ExceptionRecord;
  CONTEXT& context = *excep->ContextRecord;
  if (context.SegSs != start_stack_segment) return EXCEPTION_CONTINUE_SEARCH;
  if (dismissed(record, context)) {
    record.ExceptionCode = 0;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  const RunTimeError error = classify(record.ExceptionCode);
  // Tested before the writes, which keeps the index within 0 to 15.
  if (EXCEPTLEVEL >= MAX_EXCEPT_LEVEL) return EXCEPTION_CONTINUE_SEARCH;
  EXCEPTEIP[EXCEPTLEVEL] = reinterpret_cast<void*>(context.Eip);
  EXCEPTERROR[EXCEPTLEVEL] = error.number;
  RESETFPU[EXCEPTLEVEL] = error.reset_fpu;
  ++EXCEPTLEVEL;
  // The fault's own Eip has to be stored before this overwrites it.
  context.Eip = reinterpret_cast<DWORD_PTR>(&JUMPTOHANDLEERRORFRAME);
  record.ExceptionCode = 0;
  return EXCEPTION_CONTINUE_EXECUTION;
}

HandedOverFault* take_up_fault() {
  // The filter raises the level after storing, so level 1 means the entry is at index 0. The guard
  // keeps the unsigned level from wrapping to 255.
  if (EXCEPTLEVEL > 0) --EXCEPTLEVEL;
  taken_up = {EXCEPTERROR[EXCEPTLEVEL], EXCEPTEIP[EXCEPTLEVEL]};
  // Drops pending x87 exceptions, which the next waiting x87 instruction would otherwise raise
  // again.
  if (RESETFPU[EXCEPTLEVEL]) SYSRESETFPU();
  return &taken_up;
}

void INSTALL_EXCEPTION_HANDLERS() {
  SetUnhandledExceptionFilter(SYSWIN32_I386_EXCEPTION_HANDLER);
#if defined(FLOAT80_SOFTWARE)
  float80::set_exception_hook(unit_exception);
#endif
}

void REMOVE_EXCEPTION_HANDLERS() {
  SetUnhandledExceptionFilter(nullptr);
#if defined(FLOAT80_SOFTWARE)
  float80::set_exception_hook(nullptr);
#endif
}

}  // namespace product
