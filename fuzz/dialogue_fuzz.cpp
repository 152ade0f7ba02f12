// The whole dialogue over a pipe, through the system-call table: reads of random sizes that may
// be interrupted, blocked, empty or failing, writes that may be short, interrupted, blocked or
// fail, against the reading model (exit code, exact output, reads made).
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/crt.h"
#include "dialogue/dialogue.h"
#include "fuzz/check.h"
#include "fuzz/fpu.h"
#include "lifecycle/lifecycle.h"
#include "support/faults.h"
#include "support/reading_model.h"
#include "support/system_state.h"

namespace {

// splitmix64: every choice of the run comes from the seed at the front of the input.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

constexpr std::size_t BUFFER_SIZE = 256;

struct ReadEvent {
  enum Kind { bytes, interrupt, would_block, zero_length, broken_pipe, failure } kind;
  std::string data;
  int error = 0;
  std::uint16_t result = 0;  // what the failed read leaves in the stream's result
};

std::vector<ReadEvent> plan_reads(const std::string& input, Random& random) {
  std::vector<ReadEvent> events;
  for (std::size_t at = 0; at < input.size();) {
    switch (random.below(24)) {
      case 0: events.push_back({ReadEvent::interrupt, {}}); break;
      case 1: events.push_back({ReadEvent::would_block, {}}); break;
      case 2: events.push_back({ReadEvent::zero_length, {}}); break;
      case 3: events.push_back({ReadEvent::broken_pipe, {}}); break;
      case 4: events.push_back({ReadEvent::failure, {}, EIO, 162}); break;
      case 5: events.push_back({ReadEvent::failure, {}, EBADF, 6}); break;
      default: {
        const std::size_t left = input.size() - at;
        std::size_t n = random.below(3) == 0 ? BUFFER_SIZE : 1 + random.below(BUFFER_SIZE);
        n = n < left ? n : left;
        events.push_back({ReadEvent::bytes, input.substr(at, n)});
        at += n;
      }
    }
  }
  return events;
}

// What the input device sees of the reads: interrupted and blocked ones are made again.
std::vector<reading_model::Refill> refills_of(const std::vector<ReadEvent>& events) {
  std::vector<reading_model::Refill> list;
  for (const ReadEvent& e : events) {
    if (e.kind == ReadEvent::bytes) list.push_back({e.data});
    if (e.kind == ReadEvent::zero_length || e.kind == ReadEvent::broken_pipe) list.push_back({});
    if (e.kind == ReadEvent::failure) list.push_back({{}, e.result});
  }
  return list;
}

struct Pipe {
  std::vector<ReadEvent> reads;
  std::size_t next_read = 0;
  int device_reads = 0;
  Random writes{0};
  int write_calls = 0, failing_write = 0;  // the write call that fails for good (0: none)
  bool write_failed = false;
  std::size_t written_before_failure = 0;
  std::string out, err;
} the_pipe;

ssize_t fake_read(int fd, void* buffer, size_t count) {
  FUZZ_CHECK(fd == 0, "reads only standard input");
  if (the_pipe.next_read >= the_pipe.reads.size()) return ++the_pipe.device_reads, 0;
  const ReadEvent& e = the_pipe.reads[the_pipe.next_read++];
  switch (e.kind) {
    case ReadEvent::interrupt: errno = EINTR; return -1;
    case ReadEvent::would_block: errno = EAGAIN; return -1;
    case ReadEvent::zero_length: ++the_pipe.device_reads; return 0;
    case ReadEvent::broken_pipe: ++the_pipe.device_reads, errno = EPIPE; return -1;
    case ReadEvent::failure: ++the_pipe.device_reads, errno = e.error; return -1;
    case ReadEvent::bytes: break;
  }
  ++the_pipe.device_reads;
  FUZZ_CHECK(e.data.size() <= count, "a refill asks for %zu bytes", count);
  std::memcpy(buffer, e.data.data(), e.data.size());
  return static_cast<ssize_t>(e.data.size());
}

ssize_t fake_write(int fd, const void* buffer, size_t count) {
  FUZZ_CHECK(fd == 1 || fd == 2, "writes only standard output and error");
  std::string& into = fd == 1 ? the_pipe.out : the_pipe.err;
  if (++the_pipe.write_calls == the_pipe.failing_write) {
    the_pipe.write_failed = true;
    the_pipe.written_before_failure = the_pipe.out.size();
    if (the_pipe.writes.below(2) == 0) return 0;
    errno = EIO;
    return -1;
  }
  std::size_t n = count;
  switch (the_pipe.writes.below(8)) {
    case 0: errno = EINTR; return -1;
    case 1: errno = EAGAIN; return -1;
    case 2: n = 1 + the_pipe.writes.below(count); break;
    default: break;
  }
  into.append(static_cast<const char*>(buffer), n);
  return static_cast<ssize_t>(n);
}

int fake_fstat(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFIFO;
  return 0;
}

int ready_at_once(struct pollfd* fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) fds[i].revents = fds[i].events;
  return static_cast<int>(count);
}

int no_pause(useconds_t) {
  FUZZ_CHECK(false, "input from a pipe never waits for keys");
  return 0;
}

struct Exit {
  int code;
};
void leave(int code) { throw Exit{code}; }

// The program's units, the system's own set-up followed by masking the x87 exceptions, so that
// an overflow shows in the flags instead of trapping.
void system_init_masked() {
  product::SYSTEM_INIT();
  fuzz::enter_system_precision();
}
product::INITFINALTABLE units = {
    .TABLECOUNT = product::UNIT_COUNT,
    .INITCOUNT = 0,
    .PROCS = {{system_init_masked, nullptr}, {nullptr, nullptr}, {product::CRT_INIT, nullptr}}};

// The expected run: the model's, and when a write failed for good, the line it failed in (the
// bytes that went out of it before the failure included). A run that overflows is compared only
// up to the overflow, after which the masked run goes on where the program would have ended.
struct Expected {
  reading_model::Run run;
  std::string out;
  bool report_cut = false;  // the write that failed was the report's own
};

Expected expect(const std::vector<reading_model::Refill>& refills) {
  const reading_model::Run clean = reading_model::dialogue(refills);
  if (!the_pipe.write_failed) return {clean, clean.output};
  if (the_pipe.written_before_failure >= clean.output.size()) {
    // The write failed after the point where the run ends: in the report of its error, or
    // after an overflow, past which the masked run goes on.
    return {clean, clean.output, clean.exit_code != 0};
  }
  std::size_t end = 0;
  int line = 0;
  while (end <= the_pipe.written_before_failure && end < clean.output.size()) {
    const std::size_t line_end = clean.output.find("\r\n", end);
    end = line_end == std::string::npos ? clean.output.size() : line_end + 2;
    ++line;
  }
  const reading_model::Run failed = reading_model::dialogue(refills, line);
  const std::size_t start = failed.output.size();
  return {failed,
          failed.output + clean.output.substr(start, the_pipe.written_before_failure - start)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t SEED_BYTES = 8, MOST_INPUT = 4096;
  fuzz::hold_input(data, size);
  if (size < SEED_BYTES || size > SEED_BYTES + MOST_INPUT) return 0;
  Random random{0};
  std::memcpy(&random.state, data, SEED_BYTES);
  const std::string input(reinterpret_cast<const char*>(data) + SEED_BYTES, size - SEED_BYTES);

  the_pipe = Pipe{};
  the_pipe.reads = plan_reads(input, random);
  the_pipe.writes = Random{random.next()};
  if (random.below(4) == 0) the_pipe.failing_write = 1 + static_cast<int>(random.below(8));

  support::reset_system_state();
  int code = -1;
  {
    support::InjectedCalls calls;
    calls.replace(&PosixCalls::read, fake_read)
        .replace(&PosixCalls::write, fake_write)
        .replace(&PosixCalls::fstat, fake_fstat)
        .replace(&PosixCalls::poll, ready_at_once)
        .replace(&PosixCalls::usleep, no_pause)
        .replace(&PosixCalls::exit, leave);
    fuzz::enter_system_precision();
    product::ISCONSOLE = true;
    product::entry_information = {&units, product::main};
    try {
      product::main();
    } catch (const Exit& e) {
      code = e.code;
    }
  }
  const bool overflow = fuzz::overflowed();
  support::reset_system_state();

  const Expected expected = expect(refills_of(the_pipe.reads));
  if (expected.run.overflow) {
    FUZZ_CHECK(overflow, "the model ends in error 205");
    fuzz::check_bytes(expected.out, the_pipe.out.substr(0, expected.out.size()),
                      "what is written before error 205");
    return 0;
  }
  FUZZ_CHECK(!overflow, "no value leaves the double range, yet overflow");
  FUZZ_CHECK(code == expected.run.exit_code, "exit code %d, the model says %d", code,
             expected.run.exit_code);
  std::string before = the_pipe.out;
  if (expected.report_cut) {
    before = the_pipe.out.substr(0, expected.out.size());
  } else if (code != 0) {
    // The report follows, its addresses those of this process; it ends with an empty line.
    const std::string head = "Runtime error " + std::to_string(code) + " at $";
    const std::size_t at = the_pipe.out.rfind(head);
    FUZZ_CHECK(at != std::string::npos, "the report of error %d", code);
    FUZZ_CHECK(the_pipe.out.size() >= 4 &&
                   the_pipe.out.compare(the_pipe.out.size() - 4, 4, "\r\n\r\n") == 0,
               "the report ends the output with an empty line");
    before = the_pipe.out.substr(0, at);
  }
  fuzz::check_bytes(expected.out, before, "the output against the model's");
  FUZZ_CHECK(the_pipe.device_reads == expected.run.refills, "%d reads, the model makes %d",
             the_pipe.device_reads, expected.run.refills);
  FUZZ_CHECK(the_pipe.err.empty(), "nothing goes to standard error");
  return 0;
}
