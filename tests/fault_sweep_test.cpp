// Whole runs of the program in child processes with one fault injected into a read or a write,
// the faulty call moved on one call at a time until the run no longer reaches it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dialogue/dialogue.h"
#include "support/child_process.h"
#include "support/faults.h"
#include "support/reading_model.h"
#include "support/report.h"
#include "support/system_state.h"

namespace {

using support::InjectedCalls;
using support::Transfer;

enum class Fault { interrupt, would_block, short_transfer, zero_length, error };
// What a run with the fault must give: the bytes and exit code of the run without it; a failed
// write (101) after the lines written before it; or the outcome the reading model gives.
enum class Expect { same, write_failed, model };

struct Row {
  const char* what;
  Transfer call;
  Fault fault;
  int error;
  Expect expect;
  std::uint16_t read_result;  // what a failed read leaves; 0 when it counts as the end
};

const Row kRows[] = {
    {"interrupted read", Transfer::read, Fault::interrupt, 0, Expect::same, 0},
    {"read that would block (non-blocking input)", Transfer::read, Fault::would_block, 0,
     Expect::same, 0},
    {"short read", Transfer::read, Fault::short_transfer, 0, Expect::same, 0},
    {"zero-length read is an end of input", Transfer::read, Fault::zero_length, 0, Expect::model,
     0},
    {"read fails with an I/O error", Transfer::read, Fault::error, EIO, Expect::model, 162},
    {"read fails on a bad descriptor", Transfer::read, Fault::error, EBADF, Expect::model, 6},
    {"read from a broken pipe is an end of input", Transfer::read, Fault::error, EPIPE,
     Expect::model, 0},
    {"interrupted write", Transfer::write, Fault::interrupt, 0, Expect::same, 0},
    {"write that would block", Transfer::write, Fault::would_block, 0, Expect::same, 0},
    {"short write", Transfer::write, Fault::short_transfer, 0, Expect::same, 0},
    {"zero-length write", Transfer::write, Fault::zero_length, 0, Expect::write_failed, 0},
    {"write to a full device", Transfer::write, Fault::error, ENOSPC, Expect::write_failed, 0},
    {"write past the file-size limit", Transfer::write, Fault::error, EFBIG, Expect::write_failed,
     0},
    {"write to a closed pipe", Transfer::write, Fault::error, EPIPE, Expect::write_failed, 0},
    {"write to a bad descriptor", Transfer::write, Fault::error, EBADF, Expect::write_failed, 0},
};

const char* const kInputs[] = {
    "2 3\n\n",
    "\n\t-1.5\r\n2e1 junk\r\n\r\n",
    "0.1\r0.2\r\r",
};

struct Outcome : child::Ending {
  std::string out;
  bool reached = false;
  int read_calls = 0;
};

// What the child tells the parent as it ends: whether the fault was reached, and the reads made.
struct Report {
  bool reached;
  int read_calls;
};
int report_fd = -1;
InjectedCalls* child_calls = nullptr;
Transfer faulty_call;

void report_and_exit(int code) {
  const Report r = {child_calls->reached(faulty_call), child_calls->calls(Transfer::read)};
  ssize_t ignored = ::write(report_fd, &r, sizeof r);
  (void)ignored;
  ::_exit(code);
}

void plan(InjectedCalls& calls, const Row& row, int nth) {
  switch (row.fault) {
    case Fault::interrupt: calls.interrupt(row.call, nth); break;
    case Fault::would_block: calls.would_block(row.call, nth); break;
    case Fault::short_transfer: calls.short_transfer(row.call, nth); break;
    case Fault::zero_length: calls.zero_length(row.call, nth); break;
    case Fault::error: calls.fail(row.call, nth, row.error); break;
  }
}

// The whole program in a child, over pipes; nth 0 injects nothing.
Outcome run(const std::string& input, bool one_byte_reads, const Row* row, int nth) {
  child::Process program({.side = true}, [&](int side) {
    report_fd = side;
    support::reset_system_state();
    InjectedCalls calls;
    child_calls = &calls;
    calls.replace(&PosixCalls::exit, report_and_exit);
    if (one_byte_reads) calls.short_transfers(Transfer::read, 1);
    if (row && nth > 0) {
      faulty_call = row->call;
      plan(calls, *row, nth);
    }
    product::mainCRTStartup(product::INITFINAL, product::main);
  });
  program.feed(input);
  program.close_input();
  Outcome o;
  o.out = program.output();
  const std::string sent = program.side();
  Report r{};
  if (sent.size() == sizeof r) {
    std::memcpy(&r, sent.data(), sizeof r);
    o.reached = r.reached;
    o.read_calls = r.read_calls;
  }
  program.wait(o);
  return o;
}

// The refills of the run: the input a buffer (or a byte) at a time, with the fault's refill at
// read call nth.
std::vector<reading_model::Refill> refills(const std::string& input, bool one_byte_reads,
                                           const Row& row, int nth) {
  constexpr std::size_t BUFFER_SIZE = 256;
  auto list = reading_model::chunks(input, one_byte_reads ? 1 : BUFFER_SIZE);
  const std::size_t at = static_cast<std::size_t>(nth - 1);
  if (list.size() < at) list.resize(at);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), {std::string(), row.read_result});
  return list;
}

// The lines of a run's output, each with its line end.
std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> list;
  for (std::size_t at = 0, end; at < out.size(); at = end) {
    end = out.find("\r\n", at);
    end = end == std::string::npos ? out.size() : end + 2;
    list.push_back(out.substr(at, end - at));
  }
  return list;
}

// The dialogue's own bytes of a run: a run that ends in a run-time error also writes its report,
// whose number the exit code carries; the report is taken out.
std::string dialogue_bytes(const Outcome& o, const std::string& where) {
  if (o.exit_code == 0) return o.out;
  const report::Report r = report::parse(o.out);
  EXPECT_TRUE(r.found) << where << ": the run-time error's report";
  if (!r.found) return o.out;
  EXPECT_EQ(static_cast<int>(r.number % 256), o.exit_code) << where;
  return o.out.substr(0, r.begin) + o.out.substr(r.end);
}

void check(const Row& row, const std::string& input, bool one_byte, int nth, const Outcome& clean,
           const Outcome& got) {
  const std::string where = std::string(row.what) + (one_byte ? ", one-byte reads" : "") +
                            ", call " + std::to_string(nth) + ", input " +
                            ::testing::PrintToString(input);
  switch (row.expect) {
    case Expect::same:
      EXPECT_EQ(got.exit_code, clean.exit_code) << where;
      EXPECT_EQ(got.out, clean.out) << where;
      break;
    case Expect::write_failed: {
      EXPECT_EQ(got.exit_code, 101) << where;
      EXPECT_EQ(report::parse(got.out).number, 101u) << where;
      std::string before;
      const std::vector<std::string> written = lines(clean.out);
      for (int i = 0; i + 1 < nth && i < static_cast<int>(written.size()); ++i)
        before += written[i];
      EXPECT_EQ(dialogue_bytes(got, where), before) << where;
      break;
    }
    case Expect::model: {
      const reading_model::Run model = reading_model::dialogue(refills(input, one_byte, row, nth));
      EXPECT_EQ(got.exit_code, model.exit_code) << where;
      EXPECT_EQ(dialogue_bytes(got, where), model.output) << where;
      EXPECT_EQ(got.read_calls, model.refills) << where << ": reads made";
      if (row.read_result != 0) {
        EXPECT_NE(got.exit_code, 0) << where << ": a failed read";
      }
      break;
    }
  }
}

TEST(FaultSweep, EveryCallOfEveryRow) {
  for (const char* input : kInputs) {
    for (bool one_byte : {false, true}) {
      const Outcome clean = run(input, one_byte, nullptr, 0);
      ASSERT_EQ(clean.exit_code, 0) << input;
      const reading_model::Run model =
          reading_model::dialogue(reading_model::chunks(input, one_byte ? 1 : 256));
      ASSERT_EQ(model.output, clean.out) << "the model agrees with a run without faults";
      ASSERT_EQ(model.refills, clean.read_calls) << "the model agrees with a run without faults";
      for (const Row& row : kRows) {
        int nth = 1;
        for (;; ++nth) {
          const Outcome got = run(input, one_byte, &row, nth);
          if (!got.reached) {
            EXPECT_EQ(got.exit_code, clean.exit_code) << row.what << ": fault never reached";
            EXPECT_EQ(got.out, clean.out) << row.what << ": fault never reached";
            break;
          }
          check(row, input, one_byte, nth, clean, got);
        }
        EXPECT_GT(nth, 1) << row.what << ": the first call is always reached";
      }
    }
  }
}

}  // namespace
