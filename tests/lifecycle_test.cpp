// The lifecycle without the dialogue: start-up and shutdown order, the floating-point
// environment, run-time errors and real processor faults, each in a child process with unit
// tables and main routines of the test's own.
#include "lifecycle/lifecycle.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "float80/float80.h"
#include "lifecycle/sse.h"
#include "realtext/real_text.h"
#include "support/child.h"
#include "support/model_run.h"
#include "support/report.h"
#include "support/symbols.h"

namespace {

using namespace product;

// Runs a runtime's start-up and shutdown in child processes and checks what each child leaves
// behind: its exit code, the text it wrote and the addresses in its error report. Most tests pick
// a unit table and a main routine, and run hands both to start through two globals before the
// child begins. The child's text is then parsed as a report, and the printed addresses are turned
// back into routine names with this program's own symbol table. That only works while the child
// has the same code at the same addresses as the test. Many faulting routines are kept out of
// line, because the routine name is itself part of what is checked.
const char kStartUp[] = "product::EXE_ENTRY(product::ENTRYINFORMATION const&)";

// The symbol table is static, so it is built at the first call and then reused. The address is
// looked up as printed, which suits faults and calls that can return; for calls that never return
// use routine_returned_to.
std::string routine(const std::string& digits) {
  static const symbols::Table table = symbols::Table::of_this_program();
  return table.routine_at(report::value(digits));
}

// A return address may lie just past the routine's end, after a call that never returns.
std::string routine_returned_to(const std::string& digits) {
  static const symbols::Table table = symbols::Table::of_this_program();
  return table.routine_at(report::value(digits) - 1);
}

// Sixteen upper-case digits with leading zeros, the form in which a report prints an address, so
// the two can be compared as strings. The 17th byte of the buffer is for the terminating zero.
std::string hex(const void* address) {
  char text[17];
  std::snprintf(text, sizeof text, "%016zX", reinterpret_cast<std::size_t>(address));
  return text;
}

// Text stays in the stream's buffer until something flushes it. On a pipe, the order in which the
// lines of different streams arrive is therefore not the order of these calls.
void say(TEXTREC& t, const char* text) {
  WRITESTRING(0, t, ShortString<255>(text));
  WRITELINEEND(t);
}

// The table and main routine the next child starts with.
INITFINALTABLE* units;
PROCEDURE program;
void start() { mainCRTStartup(*units, program); }

// The child's routine takes no arguments, so the table and the main routine travel through the
// globals and must be set before the child is started.
child::Result run(INITFINALTABLE& table, PROCEDURE main) {
  units = &table;
  program = main;
  return child::run_routine(start);
}

void init2() { say(STDOUT, "init 2"); }
void init3() { say(STDOUT, "init 3"); }
void final2() { say(STDOUT, "final 2"); }
void final3() { say(STDOUT, "final 3"); }
void init_proc() { say(STDOUT, "initproc"); }
void exit_b() { say(STDOUT, "exit b"); }
// Each exit procedure starts with no result pending, whatever the one before it left.
void exit_a() {
  say(STDOUT, "exit a");
  // Installed from inside a running exit procedure, so "exit b" appears only if shutdown looks at
  // EXITPROC again after each procedure returns.
  EXITPROC = exit_b;
  // Left pending on purpose: the test still expects the text of exit b and exit code 0.
  INOUTRES = 2;
}

void ordered_main() {
  INITPROC = init_proc;
  INITIALIZEUNITS();
  say(STDOUT, "main");
  say(OUTPUT, "output");
  say(ERROUTPUT, "erroutput");
  say(STDERR, "stderr");
  EXITPROC = exit_a;
  // A result still pending when shutdown begins must neither silence exit a nor become the exit
  // code, which the test expects to be 0.
  INOUTRES = 103;
  DO_EXIT();
}

// Initialisation runs forward through the table, with INITPROC after the last unit and before main
// goes on. Exit procedures come next, and the units are finalised last, in reverse, so final 3
// precedes final 2.
TEST(Lifecycle, StartsAndEndsInTheSystemsOrder) {
  static INITFINALTABLE table = {
      .TABLECOUNT = UNIT_COUNT,
      .INITCOUNT = 0,
      .PROCS = {{SYSTEM_INIT, nullptr}, {init2, final2}, {init3, final3}}};
  child::Result r = run(table, ordered_main);
  EXPECT_EQ(r.exit_code, 0);
  // On a pipe every stream holds its text until the final flushes, which go in stream order.
  EXPECT_EQ(r.out,
            "output\r\nerroutput\r\n"
            "init 2\r\ninit 3\r\ninitproc\r\nmain\r\nexit a\r\nexit b\r\nfinal 3\r\nfinal 2\r\n"
            "stderr\r\n");
}

// RUNERROR does not come back, so its return address may lie past the end of this routine. The
// test resolves it with routine_returned_to for that reason.
[[gnu::noinline]] void failing_init3() { RUNERROR(204); }

void initialising_main() {
  INITIALIZEUNITS();
  // Must not show up in the output: the failing unit ends the process before INITIALIZEUNITS
  // returns.
  say(STDOUT, "never");
  DO_EXIT();
}

TEST(Lifecycle, ErrorInAUnitInitialisationFinalisesOnlyTheUnitsBeforeIt) {
  static INITFINALTABLE table = {
      .TABLECOUNT = UNIT_COUNT,
      .INITCOUNT = 0,
      .PROCS = {{SYSTEM_INIT, nullptr}, {init2, final2}, {failing_init3, final3}}};
  child::Result r = run(table, initialising_main);
  EXPECT_EQ(r.exit_code, 204);
  const report::Report got = report::parse(r.out);
  ASSERT_TRUE(got.found) << r.out;
  // "final 3" is absent because the third unit's initialisation never completed, while the second
  // unit had completed and is finalised. Both lines precede the report.
  EXPECT_EQ(r.out.substr(0, got.begin), "init 2\r\nfinal 2\r\n");
  EXPECT_EQ(got.number, 204u);
  EXPECT_EQ(routine_returned_to(got.at), "(anonymous namespace)::failing_init3()");
  // The failing routine is named by the report's own address, so the backtrace starts with its
  // caller and ends at start-up.
  ASSERT_EQ(got.backtrace.size(), 3u);
  EXPECT_EQ(routine(got.backtrace[0]), "product::INITIALIZEUNITS()");
  EXPECT_EQ(routine(got.backtrace[1]), "(anonymous namespace)::initialising_main()");
  EXPECT_EQ(routine(got.backtrace[2]), kStartUp);
}

// Null pairs fill the places of units that have nothing to initialise or finalise, so the output
// of a child using this table comes only from its main routine and the report.
INITFINALTABLE system_only = {
    .TABLECOUNT = UNIT_COUNT,
    .INITCOUNT = 0,
    .PROCS = {{SYSTEM_INIT, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}};

void environment_main() {
  INITIALIZEUNITS();
  WRITEUNSIGNED(0, STDOUT, float80::control_word() & float80::CONTROL_FIELDS);
  WRITESTRING(0, STDOUT, ShortString<1>(" "));
  WRITEUNSIGNED(0, STDOUT, sse::mxcsr());
  WRITELINEEND(STDOUT);
  DO_EXIT();
}

TEST(Lifecycle, StartUpLoadsTheControlWordAndMxcsr) {
  ASSERT_NE(float80::control_word() & float80::CONTROL_FIELDS, 0x1332)
      << "the platform's own differs";
  child::Result r = run(system_only, environment_main);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::to_string(0x1332) + " " + std::to_string(0x1900) + "\r\n");
}

void io_error_995_main() {
  INITIALIZEUNITS();
  INOUTRES = 995;
  // Finds the pending 995 and ends the process, so the DO_EXIT below is not reached.
  IOCHECK();
  DO_EXIT();
}

TEST(Lifecycle, ErrorNumberAbove255IsReportedWholeAndExitsModulo256) {
  child::Result r = run(system_only, io_error_995_main);
  // Only the low eight bits of an exit status survive: 995 - 3 * 256 = 227. The report still
  // carries the whole number.
  EXPECT_EQ(r.exit_code, 227);
  const report::Report got = report::parse(r.out);
  ASSERT_TRUE(got.found) << r.out;
  EXPECT_EQ(got.begin, 0u);
  EXPECT_EQ(got.number, 995u);
  // IOCHECK returns when nothing is pending, so its return address lies inside the caller and
  // needs no step back by one.
  EXPECT_EQ(routine(got.at), "(anonymous namespace)::io_error_995_main()");
  ASSERT_EQ(got.backtrace.size(), 1u);
  EXPECT_EQ(routine(got.backtrace[0]), kStartUp);
}

// A mapping with no access rights gives an address that is certain to fault and that no other
// mapping can occupy meanwhile.
void* unreadable_page() {
  constexpr std::size_t PAGE = 4096;
  return mmap(nullptr, PAGE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// The volatile access keeps the compiler from dropping a store whose result nobody uses.
[[gnu::noinline]] void access_violation() { *static_cast<volatile int*>(unreadable_page()) = 1; }

// With the sanitizer's check in place the division would be caught before the processor could
// fault. The volatile operands keep the compiler from evaluating it in advance.
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) void integer_division_by_zero() {
  volatile int one = 1, zero = 0;
  volatile int quotient = one / zero;
  (void)quotient;
}

// The unit's faults surface at its next operation, here the load of the quotient.
[[gnu::noinline]] void unit_division_by_zero() {
  volatile double zero = 0;
  volatile double one = 1;
  const float80::Extended quotient = float80::Extended(one) / float80::Extended(zero);
  volatile double stored = static_cast<double>(quotient);
  (void)stored;
}

[[gnu::noinline]] void unit_invalid_operation() {
  volatile double zero = 0;
  const float80::Extended quotient = float80::Extended(zero) / float80::Extended(zero);
  volatile double stored = static_cast<double>(quotient);
  (void)stored;
}

[[gnu::noinline]] void illegal_instruction() { __builtin_trap(); }

// Volatile, so the compiler must assume that the recursions testing it can end and cannot treat
// the code after their calls as unreachable.
volatile bool never = false;

[[gnu::noinline]] void recurse_without_end(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (never) return;
  recurse_without_end(depth + 1);
  // Using the frame after the call keeps the recursion from becoming a jump, which would loop
  // without using any stack.
  frame[1] = frame[0];
}

void stack_overflow() { recurse_without_end(0); }

// A frame larger than the guard below the stack, whose lowest byte is the first it touches: the
// fault lands far below the last frame that fitted.
[[gnu::noinline]] void recurse_in_large_frames(int depth) {
  constexpr std::size_t LARGE_FRAME = 1 << 16;
  volatile char frame[LARGE_FRAME];
  frame[0] = static_cast<char>(depth);
  if (never) return;
  recurse_in_large_frames(depth + 1);
  frame[LARGE_FRAME - 1] = frame[0];
}

void large_frame_overflow() { recurse_in_large_frames(0); }

// What faulting_main calls once the units are initialised. It has to be set before the child
// starts.
PROCEDURE faulting;
void faulting_main() {
  INITIALIZEUNITS();
  faulting();
  DO_EXIT();
}

TEST(Lifecycle, ProcessorFaultsEndInRunTimeErrorsWithTheirReport) {
  struct Fault {
    const char* what;
    PROCEDURE routine;
    int error;
    const char* where;
  };
  const Fault faults[] = {
      {"access violation", access_violation, 216, "(anonymous namespace)::access_violation()"},
      {"integer division by zero", integer_division_by_zero, 200,
       "(anonymous namespace)::integer_division_by_zero()"},
      {"division by zero in the unit", unit_division_by_zero, 200,
       "(anonymous namespace)::unit_division_by_zero()"},
      {"invalid operation in the unit", unit_invalid_operation, 207,
       "(anonymous namespace)::unit_invalid_operation()"},
      {"illegal instruction", illegal_instruction, 216,
       "(anonymous namespace)::illegal_instruction()"},
      {"stack overflow", stack_overflow, 202, "(anonymous namespace)::recurse_without_end(int)"},
      {"stack overflow in a large frame touched at its bottom first", large_frame_overflow, 202,
       "(anonymous namespace)::recurse_in_large_frames(int)"},
  };
  for (const Fault& f : faults) {
    faulting = f.routine;
    child::Result r = run(system_only, faulting_main);
    EXPECT_EQ(r.signal, 0) << f.what;
    EXPECT_EQ(r.exit_code, f.error) << f.what;
    const report::Report got = report::parse(r.out);
    ASSERT_TRUE(got.found) << f.what << ": " << r.out;
    EXPECT_EQ(got.number, static_cast<unsigned>(f.error)) << f.what;
    EXPECT_EQ(routine(got.at), f.where) << f.what;
    ASSERT_FALSE(got.backtrace.empty()) << f.what;
    if (f.routine != stack_overflow && f.routine != large_frame_overflow) {
      EXPECT_EQ(routine(got.backtrace.back()), kStartUp) << f.what;
    }
  }
}

// An unnormal (the integer bit clear under an ordinary exponent) is no operand for the unit:
// writing one compares it, an invalid operation that faults inside STR_REAL.
[[gnu::noinline]] void unnormal_written() {
  ShortString<255> text;
  STR_REAL(4, 4, float80::from_stored({0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}), REALTYPE_DOUBLE,
           text);
}

TEST(Lifecycle, AnUnnormalWrittenEndsIn207InsideStrReal) {
  faulting = unnormal_written;
  child::Result r = run(system_only, faulting_main);
  EXPECT_EQ(r.exit_code, 207);
  const report::Report got = report::parse(r.out);
  ASSERT_TRUE(got.found) << r.out;
  // From the fault outwards: STR_REAL, the caller, main and start-up. (An unoptimized build keeps
  // the number text's own routines apart, between the fault and STR_REAL.)
  std::vector<std::string> routines = {routine(got.at)};
  for (const std::string& address : got.backtrace) routines.push_back(routine(address));
  ASSERT_GE(routines.size(), 4u) << r.out;
  const std::size_t n = routines.size();
#if defined(__OPTIMIZE__)
  ASSERT_EQ(n, 4u) << r.out;
  EXPECT_EQ(routines[0].rfind("product::STR_REAL(", 0), 0u) << routines[0];
#endif
  EXPECT_EQ(routines[n - 3], "(anonymous namespace)::unnormal_written()");
  EXPECT_EQ(routines[n - 2], "(anonymous namespace)::faulting_main()");
  EXPECT_EQ(routines[n - 1], kStartUp);
}

// Machine code run from a page of its own, ended by a return; the report names the address in
// that page where the fault was delivered.
struct Instructions {
  const char* what;
  std::vector<std::uint8_t> code;
  int error;
  std::size_t reported_at;  // the offset of that address in the code
};

constexpr std::size_t CODE_PAGE = 4096;

// The page is filled while writable and only then made executable, so it is never both. The code
// must be shorter than the page, to leave room for the added return. The result is null if the
// mapping fails, and the caller unmaps the page.
PROCEDURE code_page(const std::vector<std::uint8_t>& code) {
  constexpr std::uint8_t RET = 0xC3;
  void* page = mmap(nullptr, CODE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(page);
  std::copy(code.begin(), code.end(), bytes);
  // Code that does not fault returns to faulting_main and exits normally, so the row fails on its
  // missing report instead of running on into the rest of the page.
  bytes[code.size()] = RET;
  mprotect(page, CODE_PAGE, PROT_READ | PROT_EXEC);
  return reinterpret_cast<PROCEDURE>(page);
}

// User code may not run a privileged instruction (218); other protection faults stay access
// violations (216). A breakpoint or a single step is an exception below the error codes (255),
// reported after the instruction, where the processor leaves the thread.
TEST(Lifecycle, PrivilegedInstructionsBreakpointsAndStepsEndInTheirRunTimeErrors) {
  const Instructions rows[] = {
      {"hlt", {0xF4}, 218, 0},
      {"cli", {0xFA}, 218, 0},
      {"sti", {0xFB}, 218, 0},
      {"in al, dx", {0xEC}, 218, 0},
      {"in al, 0x60", {0xE4, 0x60}, 218, 0},
      {"out dx, al", {0xEE}, 218, 0},
      {"out 0x80, eax", {0xE7, 0x80}, 218, 0},
      {"insb", {0x6C}, 218, 0},
      {"rep outsb, after its prefix", {0xF3, 0x6E}, 218, 0},
      {"in ax, dx, after an operand-size and a REX prefix", {0x66, 0x41, 0xED}, 218, 0},
      {"lgdt [rsp]", {0x0F, 0x01, 0x14, 0x24}, 218, 0},
      {"lidt [rsp]", {0x0F, 0x01, 0x1C, 0x24}, 218, 0},
      {"lgdt [rsp+8], a byte's displacement", {0x0F, 0x01, 0x54, 0x24, 0x08}, 218, 0},
      {"lidt [rsp+0x100], four bytes' displacement",
       {0x0F, 0x01, 0x9C, 0x24, 0x00, 0x01, 0x00, 0x00},
       218,
       0},
      {"hlt after a plain REX prefix", {0x40, 0xF4}, 218, 0},
      {"lldt ax", {0x0F, 0x00, 0xD0}, 218, 0},
      {"ltr ax", {0x0F, 0x00, 0xD8}, 218, 0},
      {"lmsw ax", {0x0F, 0x01, 0xF0}, 218, 0},
      {"invlpg [rsp]", {0x0F, 0x01, 0x3C, 0x24}, 218, 0},
      {"clts", {0x0F, 0x06}, 218, 0},
      {"wbinvd", {0x0F, 0x09}, 218, 0},
      {"mov rax, cr0", {0x0F, 0x20, 0xC0}, 218, 0},
      {"mov dr7, rax", {0x0F, 0x23, 0xF8}, 218, 0},
      {"rdmsr", {0x0F, 0x32}, 218, 0},
      {"wrmsr", {0x0F, 0x30}, 218, 0},
      {"a load from a non-canonical address",
       {0x48, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
       216,
       0},
      {"xgetbv of an unknown register, a register form of the opcode of lgdt",
       {0xB9, 0x55, 0x00, 0x00, 0x00, 0x0F, 0x01, 0xD0},
       216,
       5},
      {"int3", {0xCC, 0x90}, 255, 1},
      {"int 3", {0xCD, 0x03, 0x90}, 255, 2},
      {"a single step after popf sets the trap flag",
       {0x9C, 0x48, 0x81, 0x0C, 0x24, 0x00, 0x01, 0x00, 0x00, 0x9D, 0x90, 0x90},
       255,
       11},
  };
  for (const Instructions& row : rows) {
    faulting = code_page(row.code);
    ASSERT_NE(faulting, nullptr);
    child::Result r = run(system_only, faulting_main);
    const auto* page = reinterpret_cast<const std::uint8_t*>(faulting);
    munmap(const_cast<std::uint8_t*>(page), CODE_PAGE);
    EXPECT_EQ(r.signal, 0) << row.what;
    EXPECT_EQ(r.exit_code, row.error) << row.what;
    const report::Report got = report::parse(r.out);
    ASSERT_TRUE(got.found) << row.what << ": " << r.out;
    EXPECT_EQ(got.number, static_cast<unsigned>(row.error)) << row.what;
    EXPECT_EQ(got.at, hex(page + row.reported_at)) << row.what;
    ASSERT_FALSE(got.backtrace.empty()) << row.what;
    EXPECT_EQ(routine(got.backtrace.back()), kStartUp) << row.what;
  }
}

// Two frame records whose second names an unreadable caller frame above it.
void* records[2][2];
void first_code() {}
void second_code() {}
void third_code() {}

void broken_chain_main() {
  INITIALIZEUNITS();
  // In each record the first slot holds the caller's frame and the second the return address, the
  // layout that the frame walk follows.
  records[0][0] = records[1];
  records[0][1] = reinterpret_cast<void*>(&second_code);
  // Following this link faults while the report is already being written.
  records[1][0] = unreadable_page();
  records[1][1] = reinterpret_cast<void*>(&third_code);
  HANDLEERRORADDRFRAME(213, reinterpret_cast<void*>(&first_code), records[0]);
}

TEST(Lifecycle, FaultInTheFrameWalkEndsTheWalkQuietly) {
  child::Result r = run(system_only, broken_chain_main);
  EXPECT_EQ(r.exit_code, 213) << "the first error's number";
  const std::string first = hex(reinterpret_cast<void*>(&first_code));
  // The walk prints both return addresses it could read before the bad link stops it. The report
  // then still closes with its empty line, and no second error is reported.
  EXPECT_EQ(r.out, "Runtime error 213 at $" + first + "\r\n  $" + first + "\r\n  $" +
                       hex(reinterpret_cast<void*>(&second_code)) + "\r\n  $" +
                       hex(reinterpret_cast<void*>(&third_code)) + "\r\n\r\n");
}

// Larger than the 257 lines the test expects, so that the bound and not the end of the chain stops
// the backtrace.
constexpr int DEEP = 300;

[[gnu::noinline]] void descend(int depth) {
  if (never) return;
  // HANDLEERROR must not return here, since the call below would go on with depth -1. Levels 300
  // down to 0 put 301 frames of this routine on the stack.
  if (depth == 0) HANDLEERROR(210);
  descend(depth - 1);
  asm volatile("");  // no tail call: every level keeps its frame
}

void deep_main() {
  INITIALIZEUNITS();
  descend(DEEP);
}

TEST(Lifecycle, BacktraceToAPipeIsBoundedBy257Lines) {
  child::Result r = run(system_only, deep_main);
  EXPECT_EQ(r.exit_code, 210);
  const report::Report got = report::parse(r.out);
  ASSERT_TRUE(got.found) << r.out;
  EXPECT_EQ(got.backtrace.size(), 257u);
  EXPECT_EQ(routine_returned_to(got.at), "(anonymous namespace)::descend(int)");
}

void deep_on_console() { mainCRTStartup(system_only, deep_main); }

TEST(Lifecycle, BacktraceToAConsoleIsBoundedBy9Lines) {
  // Forty rows hold the whole report without scrolling, so the row numbers checked below stay
  // valid.
  model::Outcome r = model::run_on_model({.width = 80, .height = 40, .window = {0, 0, 79, 39}}, {},
                                         deep_on_console);
  EXPECT_EQ(r.exit_code, 210);
  EXPECT_EQ(r.text_of(0).substr(0, 22), u"Runtime error 210 at $");
  // Row 0 holds the message and row 1 repeats its address, so the count starts at row 2. Nine
  // lines fill rows 2 to 10, row 11 is empty and the cursor ends on row 12.
  int frame_lines = 0;
  while (r.text_of(2 + frame_lines).substr(0, 3) == u"  $") ++frame_lines;
  EXPECT_EQ(frame_lines, 9);
  EXPECT_EQ(r.text_of(2 + frame_lines), u"");
  EXPECT_EQ(r.cursor.Y, 2 + frame_lines + 1);
}

}  // namespace
