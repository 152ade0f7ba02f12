// The plain-handle device over real files and pipes, and with failing system calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "support/faults.h"
#include "support/system_state.h"
#include "textio/textrec.h"

namespace {

using namespace product;

// Gives a test a zeroed stream and an empty directory of its own. The runtime's error state, such
// as INOUTRES, lives outside the fixture, so it is reset both before and after the body.
class PlainDevice : public ::testing::Test {
 protected:
  TEXTREC t{};
  std::string dir;
  void SetUp() override {
    support::reset_system_state();
    char tmpl[] = "/tmp/plain_device_XXXXXX";
    // mkdtemp writes the chosen name into its argument, so the template has to be a writable local
    // array; dir copies the name before that array goes away.
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    support::reset_system_state();
    std::system(("rm -rf " + dir).c_str());
  }
  // Opens path as the stream's name in mode, through the device's open routine.
  void open(const std::string& path, std::int32_t mode) {
    ShortString<255> name;
    name.assign(path.data(), path.size());
    ASSIGN(t, name);
    OPENTEXT(t, mode);
  }
  void write(const char* text) { WRITESTRING(0, t, ShortString<255>(text)); }
  // Reads through stdio in binary mode, past the device under test, so CR LF pairs stay visible. A
  // file that cannot be opened gives the same empty string as an empty one.
  static std::string slurp(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      // c is an int so that EOF stays distinct from a byte of 0xFF.
      for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
      std::fclose(f);
    }
    return s;
  }
};

TEST_F(PlainDevice, FileRoundTrip) {
  const std::string path = dir + "/numbers.txt";
  std::FILE* longer = std::fopen(path.c_str(), "w");  // rewriting a file drops what it held
  std::fputs("a longer text that was there before\n", longer);
  std::fclose(longer);
  open(path, MODE_OUTPUT);
  ASSERT_EQ(INOUTRES, 0);
  EXPECT_EQ(t.FLUSHPROC, nullptr) << "a disk file is written only when full or flushed";
  write("12.5");
  WRITELINEEND(t);
  // The six bytes are still in the stream's buffer, even after a line end; CLOSE is what writes
  // them.
  EXPECT_EQ(slurp(path), "");
  CLOSE(t);
  EXPECT_EQ(slurp(path), "12.5\r\n");
  EXPECT_EQ(t.HANDLE, UNUSEDHANDLE);

  open(path, MODE_INPUT);
  // 12.5 is 1100.1 in binary, hence exact in every format involved, and needs no tolerance.
  EXPECT_EQ(static_cast<double>(READREAL(t)), 12.5);
  READLINEEND(t);
  EXPECT_EQ(READREAL(t), 0) << "end of input after a line end is no error";
  EXPECT_EQ(INOUTRES, 106) << "nothing, not even a blank, came before the end";
  INOUTRES = 0;
  CLOSE(t);
}

TEST_F(PlainDevice, OpenFailuresAreMapped) {
  open(dir + "/missing", MODE_INPUT);
  EXPECT_EQ(INOUTRES, 2);
  // The failed open leaves the stream closed, so the next open can reuse t without a CLOSE.
  EXPECT_EQ(t.MODE, MODE_CLOSED);
  INOUTRES = 0;
  std::fclose(std::fopen((dir + "/plain").c_str(), "w"));
  open(dir + "/plain/file", MODE_OUTPUT);  // a file where a folder should be
  // A path component that is a plain file makes the system report ENOTDIR rather than ENOENT,
  // which is why this is 3 and the missing file above is 2.
  EXPECT_EQ(INOUTRES, 3);
}

TEST_F(PlainDevice, CharacterDeviceIsFlushedAtLineEnds) {
  open("/dev/null", MODE_OUTPUT);
  EXPECT_EQ(t.FLUSHPROC, FILEWRITEFUNC);
  write("x");
  WRITELINEEND(t);
  // An empty buffer shows that the line end alone wrote the text, with no FLUSH or CLOSE.
  EXPECT_EQ(t.BUFFERPOS, 0);
  EXPECT_EQ(INOUTRES, 0);
}

TEST_F(PlainDevice, FullDeviceFailsWith101AndDropsTheBytes) {
  // /dev/full opens normally and refuses each write with ENOSPC, so the error appears at the line
  // end, not at the open.
  open("/dev/full", MODE_OUTPUT);
  write("lost");
  WRITELINEEND(t);
  EXPECT_EQ(INOUTRES, 101);
  // The buffer is emptied although the write failed; bytes kept here would be tried again by a
  // later flush or close.
  EXPECT_EQ(t.BUFFERPOS, 0);
  EXPECT_EQ(ERRNO, 0);
}

TEST_F(PlainDevice, ClosedPipeFailsWith101WithoutASignal) {
  // By default SIGPIPE would end the whole test process at the write below, so this has to come
  // first.
  platform_process_setup();  // as the program's entry does
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  open("/dev/fd/" + std::to_string(fds[1]), MODE_OUTPUT);
  ASSERT_EQ(INOUTRES, 0);
  write("nobody reads this");
  FLUSH(t);
  EXPECT_EQ(INOUTRES, 101);
  INOUTRES = 0;
  CLOSE(t);
  close(fds[1]);
}

TEST_F(PlainDevice, PipeWhoseWriterHasGoneIsEndOfInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Two bytes fit in the pipe's own buffer, so this write returns although nobody is reading yet.
  ASSERT_EQ(::write(fds[1], "7\n", 2), 2);
  close(fds[1]);
  open("/dev/fd/" + std::to_string(fds[0]), MODE_INPUT);
  EXPECT_EQ(READREAL(t), 7);
  READLINEEND(t);
  // The first call consumed the line end after 7; this one meets the end of input and must not set
  // an error.
  READLINEEND(t);
  EXPECT_EQ(INOUTRES, 0);
  CLOSE(t);
  close(fds[0]);
}

TEST_F(PlainDevice, ReadErrorsAreMappedAndBrokenPipeIsTheEnd) {
  const std::string path = dir + "/in.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("5 6\n", f);
  std::fclose(f);
  struct Case {
    int error;
    std::uint16_t code;
  } cases[] = {{EIO, 162}, {EBADF, 6}, {EPIPE, 0}, {EINTR, 0}, {EAGAIN, 0}};
  for (const Case& c : cases) {
    INOUTRES = 0;
    open(path, MODE_INPUT);
    float80::Extended v;
    {
      support::InjectedCalls calls;
      calls.fail(support::Transfer::read, 1, c.error);
      v = READREAL(t);
    }
    if (c.error == EINTR || c.error == EAGAIN) {
      EXPECT_EQ(v, 5) << "an interrupted read, or one that would block, is made again";
    } else {
      EXPECT_EQ(t.BUFFEREND, 0) << c.error;
      // A failed refill leaves an empty token, which is not a number.
      EXPECT_EQ(INOUTRES, 106) << c.error;
      INOUTRES = 0;
      CHECKREAD(t);  // the next read asks the device again
      support::InjectedCalls calls;
      calls.fail(support::Transfer::read, 1, c.error);
      // READREAL reports 106 whatever the device met, so the refill routine is called directly to
      // see the device's own code.
      FILEREADFUNC(t);
      EXPECT_EQ(INOUTRES, c.code) << c.error;
      EXPECT_EQ(ERRNO, 0);
    }
    INOUTRES = 0;
    CLOSE(t);
  }
}

TEST_F(PlainDevice, WritesGoOnAfterShortOrInterruptedCalls) {
  const std::string path = dir + "/out.txt";
  open(path, MODE_OUTPUT);
  {
    support::InjectedCalls calls;
    calls.short_transfers(support::Transfer::write, 3);
    write("0123456789");
    FLUSH(t);
    // Ten bytes at no more than three a call go out as 3 + 3 + 3 + 1.
    EXPECT_EQ(calls.calls(support::Transfer::write), 4);
  }
  EXPECT_EQ(INOUTRES, 0);
  for (int error : {EINTR, EAGAIN}) {
    support::InjectedCalls calls;
    calls.fail(support::Transfer::write, 1, error);
    write(error == EINTR ? "abc" : "ghi");
    FLUSH(t);
    // The first call fails and the second carries all three bytes.
    EXPECT_EQ(calls.calls(support::Transfer::write), 2) << error;
    EXPECT_EQ(INOUTRES, 0) << error;
  }
  {
    support::InjectedCalls calls;
    calls.fail(support::Transfer::write, 1, ENOSPC);
    write("def");
    FLUSH(t);
    EXPECT_EQ(INOUTRES, 101) << "a failed write always ends as 101";
  }
  INOUTRES = 0;
  CLOSE(t);
  // "def" is absent: the bytes of the failed write were dropped, not kept for CLOSE to write.
  EXPECT_EQ(slurp(path), "0123456789abcghi");
}

// A write that fails after some bytes went out tells how many did, and the Windows error of
// the failure; one that takes nothing is a write fault.
TEST_F(PlainDevice, AFailedWriteFileTellsWhatWentOutAndWhy) {
  struct Case {
    const char* what;
    bool zero_length;
    int error;
    DWORD windows_error;
  } cases[] = {
      {"disk full", false, ENOSPC, ERROR_DISK_FULL},
      {"broken pipe", false, EPIPE, ERROR_BROKEN_PIPE},
      {"input/output error", false, EIO, ERROR_GEN_FAILURE},
      {"nothing taken", true, 0, ERROR_WRITE_FAULT},
  };
  const std::string path = dir + "/out.txt";
  for (const Case& c : cases) {
    // CREATE_ALWAYS empties the file, so the byte left by the preceding case cannot satisfy this
    // one.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << c.what;
    // A value no case expects, so that WriteFile has to store the count itself, on failure too.
    DWORD written = 99;
    BOOL ok;
    {
      support::InjectedCalls calls;
      // The first call takes just "a"; the fault set up below then hits the second call, made for
      // the remaining "bc".
      calls.short_transfers(support::Transfer::write, 1);
      if (c.zero_length)
        calls.zero_length(support::Transfer::write, 2);
      else
        calls.fail(support::Transfer::write, 2, c.error);
      ok = WriteFile(file, "abc", 3, &written, nullptr);
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(written, 1u) << c.what << ": the byte of the first, short write";
    // Read before CloseHandle, which may set a last error of its own.
    EXPECT_EQ(GetLastError(), c.windows_error) << c.what;
    CloseHandle(file);
    EXPECT_EQ(slurp(path), "a") << c.what;
  }
}

TEST(ErrnoToInOutRes, Table) {
  struct Case {
    std::int32_t error;
    std::uint16_t code;
  } cases[] = {{19, 150}, {25, 156}, {31, 162}, {32, 5},  {145, 5},
               {183, 5},  {2, 2},    {18, 18},  {33, 33}, {995, 995}};
  for (const Case& c : cases) {
    INOUTRES = 0;
    ERRNO = c.error;
    ERRNO2INOUTRES();
    EXPECT_EQ(INOUTRES, c.code) << c.error;
    EXPECT_EQ(ERRNO, 0);
  }
  // This test has no fixture to reset the state, so it clears the last code itself.
  INOUTRES = 0;
}

}  // namespace
