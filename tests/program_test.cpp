// The whole program over pipes: the dialogue's bytes, its results and its exit codes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/dialogue_texts.h"
#include "support/report.h"
#include "support/symbols.h"

namespace {

// The prompts as the lines they are written in.
const std::string kPrompt1 = texts::PROMPT1 + "\r\n";
const std::string kPrompt2 = texts::PROMPT2 + "\r\n";
// Unlike the prompts it gets no line end, because the product follows on the same line.
const std::string kResult = texts::RESULT;

// The complete output of a successful run. The input is not in it, since a pipe echoes nothing.
std::string dialogue(const std::string& product) {
  return kPrompt1 + kPrompt2 + kResult + product + "\r\n";
}

child::Result run(const std::string& input, child::Output output = child::Output::pipe) {
  return child::run(PRODUCT_PATH, input, output);
}

struct Case {
  const char* what;
  std::string input;
  // The text right after the label, including the blank that starts the exponent form.
  std::string product;
};

TEST(Program, Products) {
  // Products show four decimals and at most 15 significant digits: 123456789012345678 becomes
  // 123456789012346 followed by three zeros. A sign survives rounding to zero, so -0.00001 gives
  // -0.0000. 1e-400 is below the smallest double and becomes 0, and times -5 that is a negative
  // zero. When input stops after "2", the second factor counts as 0 and the run still succeeds.
  const Case cases[] = {
      {"both on one line", "2 3\n\n", "6.0000"},
      {"each on its own line", "2\n3\n\n", "6.0000"},
      {"CR LF line ends", "2\r\n3\r\n\r\n", "6.0000"},
      {"tabs and empty lines before numbers", "\n\t2\n\n \t3\n\n", "6.0000"},
      {"lone CRs end lines", "2\r3\r\r", "6.0000"},
      {"text after the second number is discarded", "2 3 junk\n\n", "6.0000"},
      {"0.1 times 0.2", "0.1 0.2\n\n", "0.0200"},
      {"negative", "-1.5 2\n\n", "-3.0000"},
      {"tiny negative", "-0.00001 1\n\n", "-0.0000"},
      {"21 integer digits", "1e20 1\n\n", "100000000000000000000.0000"},
      {"15 significant digits", "123456789012345678 1\n\n", "123456789012346000.0000"},
      {"exponent form", "1e300 1.5\n\n", " 1.50000000000000E+300"},
      {"first factor underflows to 0", "1e-400 5\n\n", "0.0000"},
      {"negative zero product", "1e-400 -5\n\n", "-0.0000"},
      {"input ends after the first line", "2\n", "0.0000"},
  };
  for (const Case& c : cases) {
    child::Result r = run(c.input);
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(r.out, dialogue(c.product)) << c.what;
  }
}

TEST(Program, TokenLongerThan255BytesIsCut) {
  // The first 255 ones make the first number; the other 45 begin the second. Their product,
  // 1.2345679012345679...e298, shows its first 15 digits.
  const std::string ones(300, '1');
  child::Result r = run(ones + "\n\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, dialogue(" 1.23456790123457E+298"));
}

// These constants are compared with demangled symbol names as whole strings, so renaming one of
// the routines or changing its parameters means changing them too.
const char kMain[] = "product::main()";
// The value type as the symbol table names it.
#if defined(FLOAT80_SOFTWARE)
const char kExtended[] = "float80::Extended";
#else
// Becomes part of the expected signature of scale, whose first parameter has this type.
const char kExtended[] = "long double";
#endif
const char kReadReal[] = "product::READREAL(product::TEXTREC&)";
const char kCheck[] = "product::IOCHECK()";
const char kStartUp[] = "product::EXE_ENTRY(product::ENTRYINFORMATION const&)";

// The routine of the program whose text holds the printed address.
std::string routine(const std::string& digits) {
  // Static, so the symbol table is read once for the whole test process and not for each address.
  static const symbols::Table table(PRODUCT_PATH);
  EXPECT_GT(table.size(), 0u) << "nm lists the program's symbols";
  return table.routine_at(report::value(digits));
}

// Where the report of an error that the check right after main's nth READREAL finds points: the
// check's return address.
std::uintptr_t check_after_read(int nth) {
  static const std::vector<symbols::Call> calls = symbols::calls_in(PRODUCT_PATH, kMain);
  int reads = 0;
  // The bound i + 1 < size keeps calls[i + 1] in range and also holds for an empty list. reads
  // goes up only at a call of READREAL, because && skips the increment otherwise. With nth = 2 the
  // first READREAL is passed over and the call after the second decides.
  for (std::size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].callee == kReadReal && ++reads == nth)
      return calls[i + 1].callee == kCheck ? calls[i + 1].return_address : 0;
  // Zero stands both for too few reads and for a read not followed directly by the check;
  // expect_report rejects it.
  return 0;
}

struct ErrorCase {
  const char* what;
  std::string input;
  std::string before;  // what the program wrote before the report
  // Serves as the exit code and as the number in the report.
  int error;
  const char* where;   // the routine in which the error surfaced
  // Zero leaves the exact address unchecked, for errors that surface somewhere other than at a
  // check after a read.
  int after_read = 0;  // the READREAL of main whose check found it, when that is checked
};

// The report follows what was written before it: the number, the address where the error
// surfaced twice, then the return from main into start-up, then an empty line.
void expect_report(const child::Result& r, const ErrorCase& c) {
  EXPECT_EQ(r.exit_code, c.error) << c.what;
  const report::Report got = report::parse(r.out);
  // Without a report the fields below mean nothing. ASSERT returns from this helper only, so a
  // caller's loop still runs its other cases.
  ASSERT_TRUE(got.found) << c.what << ": " << r.out;
  EXPECT_EQ(got.number, static_cast<unsigned>(c.error)) << c.what;
  EXPECT_EQ(r.out.substr(0, got.begin), c.before) << c.what;
  EXPECT_EQ(got.end, r.out.size()) << c.what << ": nothing follows the report";
  EXPECT_EQ(got.first_line_address, got.at) << c.what;
  EXPECT_EQ(routine(got.at), c.where) << c.what;
  if (c.after_read != 0) {
    const std::uintptr_t check = check_after_read(c.after_read);
    // Tested apart from the comparison below, so a changed call sequence in main is told from a
    // wrong address in the report.
    EXPECT_NE(check, 0u) << c.what << ": main checks right after its READREAL";
    EXPECT_EQ(report::value(got.at), check) << c.what << ": the check after READREAL";
  }
  // Must hold before element 0 is read.
  ASSERT_EQ(got.backtrace.size(), 1u) << c.what;
  EXPECT_EQ(routine(got.backtrace[0]), kStartUp) << c.what;
}

TEST(Program, InputErrorsEndWith106) {
  // The text in before shows how far the dialogue came: a bad second number has both prompts ahead
  // of the report, a bad first number just one. "1,5" fails as a whole instead of being read as 1.
  const ErrorCase cases[] = {
      {"letters", "abc\n", kPrompt1, 106, kMain, 1},
      {"second number not a number", "2\nx\n", kPrompt1 + kPrompt2, 106, kMain, 2},
      {"no input at all", "", kPrompt1, 106, kMain, 1},
      {"Ctrl-Z where a number starts", "\x1a\n", kPrompt1, 106, kMain, 1},
      {"comma", "1,5 2\n\n", kPrompt1, 106, kMain, 1},
  };
  for (const ErrorCase& c : cases) expect_report(run(c.input), c);

  const std::string first = report::parse(run("abc\n").out).at;
  const std::string second = report::parse(run("2\nx\n").out).at;
  EXPECT_NE(first, second) << "each check has an address of its own";
}

TEST(Program, ValuesBeyondTheRangeEndWith205AndTheReport) {
  // 1e400 fits the 80-bit format, which reaches about 1.19e4932, but not a double, which ends near
  // 1.8e308. So the conversion from text succeeds, and the fault shows up later than the read that
  // caused it. 1e200 times 1e200 fails the same way although both factors are ordinary doubles.
  const ErrorCase cases[] = {
      {"first number beyond the double range: surfaces as the second read begins", "1e400 2\n\n",
       kPrompt1 + kPrompt2, 205, kReadReal},
      {"second number beyond the double range: surfaces as the product begins", "2 1e400\n\n",
       kPrompt1 + kPrompt2, 205, kMain},
      {"product beyond the double range: the label is flushed before the report", "1e200 1e200\n\n",
       kPrompt1 + kPrompt2 + kResult, 205, kMain},
  };
  for (const ErrorCase& c : cases) expect_report(run(c.input), c);
}

TEST(Program, NumberBeyondTheExtendedRangeEndsWith205InsideTheConversion) {
  // Just above the largest 80-bit value, about 1.1897e4932, so the overflow happens while the text
  // is still being converted. expect_report does not fit here, as it wants a backtrace of exactly
  // one entry.
  const child::Result r = run("1.2e4932\n");
  EXPECT_EQ(r.exit_code, 205);
  const report::Report got = report::parse(r.out);
  ASSERT_TRUE(got.found) << r.out;
  EXPECT_EQ(r.out.substr(0, got.begin), kPrompt1);
  EXPECT_EQ(got.number, 205u);
  EXPECT_EQ(routine(got.at),
            std::string("product::(anonymous namespace)::scale(") + kExtended + ", int, bool)");
  // The conversion's own routines, as many as the build keeps apart, then main and start-up.
  ASSERT_GE(got.backtrace.size(), 3u);
  EXPECT_EQ(routine(got.backtrace.front()), "product::VAL_REAL(unsigned char const*, int&)");
  // Counted from the outer end, because the number of entries between VAL_REAL and main may vary;
  // the size check above keeps the index valid.
  EXPECT_EQ(routine(got.backtrace.end()[-2]), kMain);
  EXPECT_EQ(routine(got.backtrace.back()), kStartUp);
}

TEST(Program, ReportReachesAFileAtTheFinalFlush) {
  // A file is not flushed at line ends, so prompt and report both depend on the flush at exit.
  expect_report(run("abc\n", child::Output::file),
                {"standard output is a file", "", kPrompt1, 106, kMain});
}

TEST(Program, FailedWritesEndWith101) {
  child::Result full = run("2 3\n\n", child::Output::full_device);
  // Zero means the program ended by exiting and not by a signal; an exit code has a meaning only
  // then.
  EXPECT_EQ(full.signal, 0);
  EXPECT_EQ(full.exit_code, 101);
  child::Result closed = run("2 3\n\n", child::Output::closed_pipe);
  EXPECT_EQ(closed.signal, 0) << "no SIGPIPE";
  EXPECT_EQ(closed.exit_code, 101);
}

TEST(Program, FileSizeLimitEndsWith101) {
  // Writing past a file size limit raises SIGXFSZ, which by default ends the process; when the
  // signal is ignored, the write fails with EFBIG instead.
  child::Result r = run("2 3\n\n", child::Output::size_limited_file);
  EXPECT_EQ(r.signal, 0) << "no SIGXFSZ";
  EXPECT_EQ(r.exit_code, 101) << "the write fails as on a full device";
  EXPECT_EQ(r.out, "");
}

TEST(Program, NonBlockingDescriptorsAreWaitedFor) {
  // An empty non-blocking pipe answers a read with EAGAIN, which must be taken neither for an
  // error nor for the end of input.
  child::Result in = child::run_when_waiting(PRODUCT_PATH, "2 3\n\n", child::NonBlocking::input);
  EXPECT_TRUE(in.waited) << "the program waits for input instead of failing";
  EXPECT_EQ(in.exit_code, 0);
  EXPECT_EQ(in.out, dialogue("6.0000"));
  child::Result out = child::run_when_waiting(PRODUCT_PATH, "2 3\n\n", child::NonBlocking::output);
  EXPECT_TRUE(out.waited) << "the program waits until the full pipe takes bytes again";
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.out, dialogue("6.0000"));
}

TEST(Program, SignalsWhileWaitingOverAPipeEndTheDefaultWay) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    // "2" answers the first prompt, so the signal arrives while the program is blocked in its
    // second read.
    child::Result r = child::run_until_signal(PRODUCT_PATH, "2\n", sig);
    EXPECT_TRUE(r.waited) << strsignal(sig) << ": the program waits for the second number";
    EXPECT_EQ(r.signal, sig) << strsignal(sig);
    // The prompts had already left the buffer before the wait; text still held there would be lost
    // with the process.
    EXPECT_EQ(r.out, kPrompt1 + kPrompt2) << strsignal(sig) << ": what was written stays written";
  }
}

}  // namespace
