// The start-up question and the progressive keyboard protocol on a pseudo-terminal whose
// terminal side the test plays: what the terminal is sent at start, pop, resume and the way out,
// the typed bytes kept in order around the answers or dropped when sent under the flags, and the
// signals of the control keys.
#include "platform/posix/terminal/keyboard_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/os/os.h"
#include "platform/posix/terminal/question.h"
#include "platform/posix/terminal/state.h"

namespace {

const std::string QUERY = "\x1b[?u\x1b[c", PUSH = "\x1b[>11u", POP = "\x1b[<u";
const std::string MEASURE =
    "\x1b"
    "7\x1b[999;999H\x1b[6n\x1b"
    "8";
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

  // The terminal's state is this terminal's, its modes as they are now the snapshot, and the
  // size measured when measure_size.
  void use(bool measure_size = false) {
    terminal_state_reset();
    terminal_state.input_fd = terminal_state.screen_fd = program_;
    terminal_state.modes_saved = tcgetattr(program_, &terminal_state.saved_modes) == 0;
    terminal_state.measure_size = measure_size;
    keyboard_protocol_start();
  }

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
  int columns, rows;  // the size measured
  std::size_t room = 64;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The wait for the size ends at the cursor position: what follows it is input, where the
// remaining answers are taken when it is read.
const StartCase START[] = {
    {"kitty's answers after the position", "\x1b[30;100R" + KITTY_ANSWERS, KITTY_ANSWERS, false,
     100, 30},
    {"flags before the position are taken", "\x1b[?0u\x1b[30;100R\x1b[?62;c", "\x1b[?62;c", true,
     100, 30},
    {"keys before and after the position are kept in order", "a\x1b[Ab\x1b[9;40Rc\x1b[B",
     "a\x1b[Abc\x1b[B", false, 40, 9},
    {"a lone Esc typed before the answers", "\x1b\x1b[25;80R" + CLASSIC_ANSWER,
     "\x1b" + CLASSIC_ANSWER, false, 80, 25},
    {"no position, the device attributes end the wait", CLASSIC_ANSWER + "x", "x", false, 0, 0},
    {"no answer within the wait", "q", "q", false, 0, 0},
    {"more typed than there is room for stays unread", "abcdef\x1b[25;80R", "abcdef\x1b[25;80R",
     false, 0, 0, 4},
};

class StartUp : public ::testing::TestWithParam<StartCase> {};

// However the answers are split between reads, the terminal sees the same and no typed byte
// is lost or reordered.
TEST_P(StartUp, MeasuresTheSizeAndPushesOnlyWhenSpoken) {
  const StartCase& c = GetParam();
  for (bool byte_by_byte : {false, true}) {
    Pty pty;
    pty.send(c.sent);
    if (byte_by_byte) posix_calls.read = read_one_byte;
    std::vector<BYTE> typed(c.room);
    pty.use(true);
    terminal_question_ask();
    const MeasuredSize size = terminal_question_await_size(typed);
    posix_calls = posix_default_calls;
    ASSERT_LE(size.typed, c.room);
    const std::string kept(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(size.typed));
    EXPECT_EQ(kept + pty.unread(), c.input) << "byte by byte " << byte_by_byte;
    EXPECT_EQ(pty.written(), MEASURE + QUERY + (c.pushed ? PUSH : ""))
        << "byte by byte " << byte_by_byte;
    EXPECT_EQ(size.columns, c.columns);
    EXPECT_EQ(size.rows, c.rows);
    terminal_question_settle();
  }
}

std::string name_of(const ::testing::TestParamInfo<StartCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Answers, StartUp, ::testing::ValuesIn(START), name_of);

// A terminal that tells its size is asked its question and nothing is waited for.
TEST(StartUp, WithoutMeasuringNothingIsAwaited) {
  Pty pty;
  pty.send("1" + KITTY_ANSWERS);
  BYTE typed[64];
  pty.use();
  terminal_question_ask();
  EXPECT_EQ(terminal_question_await_size(typed).typed, 0u);
  EXPECT_TRUE(terminal_question_open());
  EXPECT_EQ(pty.written(), QUERY);
  EXPECT_EQ(pty.unread(), "1" + KITTY_ANSWERS);
  terminal_question_settle();
}

// Before the shell gets the terminal the answers still to come are awaited and dropped, with
// whatever came before them; what follows them is the shell's.
TEST(StartUp, SettlingDropsTheAnswersStillToCome) {
  Pty pty;
  pty.use();
  terminal_question_ask();
  pty.written();
  pty.send("ab\x1b[?0u" + CLASSIC_ANSWER + "ls\r");
  terminal_question_settle();
  EXPECT_FALSE(terminal_question_open());
  EXPECT_EQ(pty.unread(), "ls\r");
  pty.send("echo\r");
  terminal_question_settle();
  EXPECT_EQ(pty.unread(), "echo\r") << "settled already";
  EXPECT_EQ(pty.written(), "") << "the flags seen while settling are never pushed";
}

// A terminal that has said it speaks the protocol.
void speak(Pty& pty) {
  pty.use();
  keyboard_protocol_spoken();
  EXPECT_EQ(pty.written(), PUSH);
}

TEST(PopAndResume, EachPopUndoesOnePushAndNothingMore) {
  Pty pty;
  speak(pty);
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
  pty.use();
  keyboard_protocol_pop();
  keyboard_protocol_resume();
  keyboard_protocol_pop();
  EXPECT_EQ(pty.written(), "");
}

// At the way out the keys sent under the flags are dropped up to the answer; what the terminal
// sends after it is left for the shell.
TEST(Leave, DropsTheKeysSentUnderTheFlagsAndLeavesWhatFollows) {
  Pty pty;
  speak(pty);
  pty.send("\x1b[13;1:3u\x1b[57442u" + CLASSIC_ANSWER + "ls\r");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), POP + "\x1b[c");
  EXPECT_EQ(pty.unread(), "ls\r");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), "") << "left already";
}

TEST(Leave, GivesUpAtTheWaitWithoutAnAnswer) {
  Pty pty;
  speak(pty);
  pty.send("\x1b[13;1:3u");
  keyboard_protocol_leave();
  EXPECT_EQ(pty.written(), POP + "\x1b[c");
  EXPECT_EQ(pty.unread(), "");
}

TEST(Leave, AClassicTerminalKeepsItsInput) {
  Pty pty;
  pty.use();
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
  speak(pty);
  for (const SignalCase& c : cases) EXPECT_EQ(keyboard_protocol_signal(c.key), c.signal) << c.name;
  keyboard_protocol_pop();
  EXPECT_EQ(keyboard_protocol_signal(cases[0].key), 0) << "popped: the driver sees Ctrl+C";
}

TEST(SignalKeys, NoneWithoutTheProtocolOrWithoutDriverSignals) {
  const DecodedKey ctrl_c = {P, 0x43, 0x2E, 3, LCTRL};
  {
    Pty classic;
    classic.use();
    EXPECT_EQ(keyboard_protocol_signal(ctrl_c), 0);
  }
  Pty no_signals(false);
  speak(no_signals);
  EXPECT_EQ(keyboard_protocol_signal(ctrl_c), 0) << "the driver turns no character into a signal";
}

}  // namespace
