// The progressive keyboard protocol on a pseudo-terminal whose terminal side the test plays:
// what the terminal is sent at start, pop, resume and the way out, the typed bytes kept in
// order around the answers or dropped when sent under the flags, and the signals of the control
// keys.
#include "platform/posix/keyboard_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/calls.h"

namespace {

const std::string QUERY = "\x1b[?u\x1b[c", PUSH = "\x1b[>11u", POP = "\x1b[<u";
const std::string KITTY_ANSWERS = "\x1b[?0u\x1b[?62;c", CLASSIC_ANSWER = "\x1b[?1;2c";
constexpr int WAIT_MILLISECONDS = 5000;
constexpr char MARK = '\x01';  // no case sends it, and the terminal driver passes it on

// A pseudo-terminal: the program's side in the backend's raw mode, signal characters kept.
class Pty {
 public:
  explicit Pty(bool signals = true) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal_, 0);
    grantpt(terminal_);
    unlockpt(terminal_);
    program_ = open(ptsname(terminal_), O_RDWR | O_NOCTTY);
    EXPECT_GE(program_, 0);
    termios modes;
    tcgetattr(program_, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | (signals ? 0 : ISIG));
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    tcsetattr(program_, TCSANOW, &modes);
  }
  ~Pty() {
    close(program_);
    close(terminal_);
  }

  int program() const { return program_; }

  void send(const std::string& bytes) {
    EXPECT_EQ(write(terminal_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the program has written to the terminal since the last call.
  std::string written() { return until_mark(program_, terminal_); }

  // What the terminal has sent that the program has not read.
  std::string unread() { return until_mark(terminal_, program_); }

 private:
  // Sends a mark from one side and gives what the other side reads before it.
  static std::string until_mark(int from, int to) {
    EXPECT_EQ(write(from, &MARK, 1), 1);
    std::string got;
    while (got.empty() || got.back() != MARK) {
      pollfd ready = {to, POLLIN, 0};
      if (poll(&ready, 1, WAIT_MILLISECONDS) <= 0) {
        ADD_FAILURE() << "no mark within the wait; got " << testing::PrintToString(got);
        return got;
      }
      char buffer[256];
      const ssize_t n = read(to, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    got.pop_back();
    return got;
  }

  int terminal_ = -1, program_ = -1;
};

ssize_t read_one_byte(int fd, void* buffer, size_t) { return read(fd, buffer, 1); }

struct StartCase {
  const char* name;
  std::string sent;   // what the terminal sends before the program asks
  std::string input;  // what the program is left with as typed input, read or unread, in order
  bool pushed;
  std::size_t room = 64;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const StartCase START[] = {
    {"kitty's answers", KITTY_ANSWERS, "", true},
    {"keys before, between and after the answers are kept in order",
     "a\x1b[A\x1b[?0ub\x1b[?62;cc\x1b[B",
     "a\x1b[Ab"
     "c\x1b[B",
     true},
    {"flags pushed by someone else still mean the protocol", "\x1b[?11u\x1b[?62;c", "", true},
    {"a classic terminal answers only the device attributes", "x" + CLASSIC_ANSWER, "x", false},
    {"a lone Esc typed before the answers", "\x1b" + CLASSIC_ANSWER, "\x1b", false},
    {"flags after the device attributes are input", CLASSIC_ANSWER + "\x1b[?0u", "\x1b[?0u", false},
    {"no answer within the wait", "q", "q", false},
    {"device attributes cut off at the wait", "\x1b[?0u\x1b[?62", "\x1b[?62", true},
    {"more typed than there is room for stays unread", "abcdef" + CLASSIC_ANSWER,
     "abcdef" + CLASSIC_ANSWER, false, 4},
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

// However the answers are split between reads, the terminal sees the same and no typed byte
// is lost or reordered.
TEST_P(StartUp, SendsTheQueryAndPushesOnlyWhenSpoken) {
  const StartCase& c = GetParam();
  for (bool byte_by_byte : {false, true}) {
    Pty pty;
    pty.send(c.sent);
    if (byte_by_byte) posix_calls.read = read_one_byte;
    std::vector<BYTE> typed(c.room);
    const std::size_t length = keyboard_protocol_start(pty.program(), pty.program(), typed);
    posix_calls = posix_default_calls;
    ASSERT_LE(length, c.room);
    const std::string kept(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(kept + pty.unread(), c.input) << "byte by byte " << byte_by_byte;
    EXPECT_EQ(pty.written(), QUERY + (c.pushed ? PUSH : "")) << "byte by byte " << byte_by_byte;
  }
}

std::string name_of(const ::testing::TestParamInfo<StartCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Answers, StartUp, ::testing::ValuesIn(START), name_of);

std::size_t start(Pty& pty, const std::string& answers) {
  pty.send(answers);
  BYTE typed[64];
  const std::size_t length = keyboard_protocol_start(pty.program(), pty.program(), typed);
  pty.written();
  return length;
}

TEST(PopAndResume, EachPopUndoesOnePushAndNothingMore) {
  Pty pty;
  start(pty, KITTY_ANSWERS);
  keyboard_protocol_pop();
  EXPECT_EQ(pty.written(), POP);
  keyboard_protocol_pop();
  EXPECT_EQ(pty.written(), "") << "a second pop would take the shell's flags";
  keyboard_protocol_resume();
  EXPECT_EQ(pty.written(), PUSH);
  keyboard_protocol_resume();
  EXPECT_EQ(pty.written(), "") << "pushed once";
  keyboard_protocol_pop();
  EXPECT_EQ(pty.written(), POP);
}

TEST(PopAndResume, AClassicTerminalIsSentNothing) {
  Pty pty;
  start(pty, CLASSIC_ANSWER);
  keyboard_protocol_pop();
  keyboard_protocol_resume();
  keyboard_protocol_pop();
  EXPECT_EQ(pty.written(), "");
}

// At the way out the keys sent under the flags are dropped up to the answer; what the terminal
// sends after it is left for the shell.
TEST(Leave, DropsTheKeysSentUnderTheFlagsAndLeavesWhatFollows) {
  Pty pty;
  start(pty, KITTY_ANSWERS);
  pty.send("\x1b[13;1:3u\x1b[57442u" + CLASSIC_ANSWER + "ls\r");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), POP + "\x1b[c");
  EXPECT_EQ(pty.unread(), "ls\r");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), "") << "left already";
}

TEST(Leave, GivesUpAtTheWaitWithoutAnAnswer) {
  Pty pty;
  start(pty, KITTY_ANSWERS);
  pty.send("\x1b[13;1:3u");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), POP + "\x1b[c");
  EXPECT_EQ(pty.unread(), "");
}

TEST(Leave, AClassicTerminalKeepsItsInput) {
  Pty pty;
  start(pty, CLASSIC_ANSWER);
  pty.send("ls\r");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), "");
  EXPECT_EQ(pty.unread(), "ls\r");
}

constexpr KeyStroke P = KeyStroke::press, R = KeyStroke::release;
constexpr DWORD LALT = 0x02, LCTRL = 0x08;

struct SignalCase {
  const char* name;
  DecodedKey key;
  int signal;
};

TEST(SignalKeys, ControlCharactersOfTheDriverRaiseItsSignals) {
  const SignalCase cases[] = {
      {"Ctrl+C", {P, 0x43, 0x2E, 3, LCTRL}, SIGINT},
      {"Ctrl+C released", {R, 0x43, 0x2E, 3, LCTRL}, 0},
      {"Ctrl+Alt+C", {P, 0x43, 0x2E, 3, LCTRL | LALT}, SIGINT},
      {"Ctrl+backslash", {P, 0xDC, 0x2B, 0x1C, LCTRL}, SIGQUIT},
      {"Ctrl+Z", {P, 0x5A, 0x2C, 26, LCTRL}, SIGTSTP},
      {"Ctrl+D is no signal", {P, 0x44, 0x20, 4, LCTRL}, 0},
      {"c", {P, 0x43, 0x2E, 'c', 0}, 0},
  };
  Pty pty;
  start(pty, KITTY_ANSWERS);
  for (const SignalCase& c : cases) EXPECT_EQ(keyboard_protocol_signal(c.key), c.signal) << c.name;
  keyboard_protocol_pop();
  EXPECT_EQ(keyboard_protocol_signal(cases[0].key), 0) << "popped: the driver sees Ctrl+C";
}

TEST(SignalKeys, NoneWithoutTheProtocolOrWithoutDriverSignals) {
  const DecodedKey ctrl_c = {P, 0x43, 0x2E, 3, LCTRL};
  {
    Pty classic;
    start(classic, CLASSIC_ANSWER);
    EXPECT_EQ(keyboard_protocol_signal(ctrl_c), 0);
  }
  Pty no_signals(false);
  start(no_signals, KITTY_ANSWERS);
  EXPECT_EQ(keyboard_protocol_signal(ctrl_c), 0) << "the driver turns no character into a signal";
}

}  // namespace
