// Program lifecycle: start-up, shutdown, the floating-point environment, run-time errors, the
// fault filter and the report.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "platform/win32.h"
#include "realtext/shortstring.h"
#include "textio/textrec.h"

namespace product {

using PROCEDURE = void (*)();

// One row of the unit table: a unit's initialisation and finalisation, either may be absent.
struct INITFINALENTRY {
  PROCEDURE INIT;
  PROCEDURE FINAL;
};

inline constexpr int UNIT_COUNT = 3;

struct INITFINALTABLE {
  std::int32_t TABLECOUNT;
  std::int32_t INITCOUNT;  // units initialised so far
  INITFINALENTRY PROCS[UNIT_COUNT];
};

// What the program hands to start-up: its unit table and its main routine.
struct ENTRYINFORMATION {
  INITFINALTABLE* INITFINAL;
  PROCEDURE MAIN;
};

// Start-up.
extern bool ISCONSOLE;
extern PROCEDURE INITPROC;
extern ENTRYINFORMATION entry_information;  // as EXE_ENTRY received it
extern std::uint16_t start_stack_segment;   // the stack segment at start-up

// The process entry; the program names its unit table and main routine, as a linker would.
[[noreturn]] void mainCRTStartup(INITFINALTABLE& units, PROCEDURE main);
void SETUPENTRYINFORMATION(ENTRYINFORMATION& info, INITFINALTABLE& units, PROCEDURE main);
[[noreturn]] void EXE_ENTRY(const ENTRYINFORMATION& info);
void INSTALL_EXCEPTION_HANDLERS();
void REMOVE_EXCEPTION_HANDLERS();
void INITIALIZEUNITS();
// The initialisation of the first unit: the floating-point unit, the processor's features and
// the standard streams.
void SYSTEM_INIT();

// Shutdown.
extern std::int32_t operatingsystem_result;  // the exit code handed to the platform at the end
extern PROCEDURE EXITPROC;
[[noreturn]] void DO_EXIT();
[[noreturn]] void HALT(std::uint8_t code);
void INTERNALEXIT();
void FINALIZEUNITS();
[[noreturn]] void SYSTEM_EXIT();

// The floating-point environment.
extern const std::uint16_t DEFAULT8087CW;
extern const std::uint32_t MXCSR;
extern bool HAS_SSE_SUPPORT;
void SYSINITFPU();
void SYSRESETFPU();
void CPUCODEINIT();
void sse_probe();                           // one SSE instruction, then a return
inline constexpr int SSE_PROBE_LENGTH = 3;  // the bytes of that instruction

// Run-time errors.
using ERRORPROCTYPE = void (*)(std::int32_t number, void* address, void* frame);
using BACKTRACESTRFUNCTYPE = ShortString<255> (*)(void* address);

extern std::uint16_t ERRORCODE;
extern void* ERRORADDR;  // set: the report is due at shutdown
extern void* ERRORBASE;
extern ERRORPROCTYPE ERRORPROC;
extern BACKTRACESTRFUNCTYPE BACKTRACESTRFUNC;
extern const std::uint16_t MAX_FRAME_DUMP;

inline constexpr int MAX_EXCEPT_LEVEL = 16;
extern std::uint8_t EXCEPTLEVEL;
extern void* EXCEPTEIP[MAX_EXCEPT_LEVEL];
extern std::int32_t EXCEPTERROR[MAX_EXCEPT_LEVEL];
extern bool RESETFPU[MAX_EXCEPT_LEVEL];

// While set, an error recorded by HANDLEERRORADDRFRAME jumps here instead of halting.
extern std::jmp_buf* protected_region;

// A frame record holds the caller's frame record, then the return address into the caller.
void* GET_CALLER_FRAME(void* frame);
void* GET_CALLER_ADDR(void* frame);

// Ends the program when the last input/output operation failed.
void IOCHECK();
[[noreturn]] void HANDLEERROR(std::int32_t number);
[[noreturn]] void HANDLEERRORFRAME(std::int32_t number, void* frame);
[[noreturn]] void HANDLEERRORADDRFRAME(std::int32_t number, void* address, void* frame);
[[noreturn]] void RUNERROR(std::uint16_t number);

// The run-time errors that processor faults become.
inline constexpr std::int32_t RTE_DIVISION_BY_ZERO = 200;  // floating-point or integer
inline constexpr std::int32_t RTE_BOUNDS_EXCEEDED = 201;
inline constexpr std::int32_t RTE_STACK_OVERFLOW = 202;
inline constexpr std::int32_t RTE_FLOAT_OVERFLOW = 205;
inline constexpr std::int32_t RTE_FLOAT_UNDERFLOW = 206;  // or a denormal operand
inline constexpr std::int32_t RTE_INVALID_FLOAT_OPERATION = 207;
inline constexpr std::int32_t RTE_INTEGER_OVERFLOW = 215;
inline constexpr std::int32_t RTE_ACCESS_VIOLATION = 216;  // or an illegal instruction
inline constexpr std::int32_t RTE_SYSTEM_EXCEPTION = 217;  // Ctrl+C and every other error code
inline constexpr std::int32_t RTE_PRIVILEGED_INSTRUCTION = 218;
inline constexpr std::int32_t RTE_UNKNOWN_EXCEPTION = 255;

// The fault filter, and where a fault it hands over is taken up.
LONG WINAPI SYSWIN32_I386_EXCEPTION_HANDLER(EXCEPTION_POINTERS* excep);
void JUMPTOHANDLEERRORFRAME();

// The report.
inline constexpr int ADDRESS_DIGITS = 2 * sizeof(void*);
ShortString<ADDRESS_DIGITS> HEXSTR(void* address);
ShortString<255> SYSBACKTRACESTR(void* address);
void DUMP_STACK(TEXTREC& t, void* frame);
void write_report();

}  // namespace product
