// Terminal input as console key events: bytes read through the call table, split between reads
// at any point, characters turned into bytes of the input code page, and a full queue that
// holds keys back instead of losing them.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/posix/console_model/console_model.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/input.h"
#include "platform/posix/terminal/terminal.h"

namespace {

std::deque<std::string> reads;  // what each read call gives; an empty queue means nothing yet

// The terminal has a byte to read when the script holds one.
int scripted_poll(pollfd* fds, nfds_t count, int) {
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = fds[i].fd == 0 && !reads.empty() ? POLLIN : 0;
    ready += fds[i].revents ? 1 : 0;
  }
  return ready;
}

// Gives at most one queued string per call, so the ends of the strings are the places where reads
// split. What does not fit into n bytes stays at the front for the next call. The script is a
// global because the call table holds plain functions, which can carry no state.
ssize_t scripted_read(int, void* buffer, size_t n) {
  if (reads.empty()) return 0;
  std::string& next = reads.front();
  const size_t k = n < next.size() ? n : next.size();
  std::memcpy(buffer, next.data(), k);
  next.erase(0, k);
  if (next.empty()) reads.pop_front();
  return static_cast<ssize_t>(k);
}

// Only the fields the tests compare. The control key state is left out, so a test that expects
// VK_LEFT does not check whether Ctrl was reported with it.
struct Event {
  bool down;
  WORD vk;
  unsigned char ch;
  friend bool operator==(const Event&, const Event&) = default;
};

// GoogleTest prints events with this when a comparison fails. The character goes through int so
// that it appears as a hexadecimal number and not as a raw byte.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << (e.down ? "down" : "up") << " vk 0x" << std::hex << e.vk << " char 0x"
            << static_cast<int>(e.ch);
}

class TerminalInput : public ::testing::Test {
 protected:
  void start(TerminalEncoding encoding) {
    ASSERT_TRUE(posix_console::attach_model({}));
    reads.clear();
    posix_calls.read = scripted_read;
    posix_calls.poll = scripted_poll;
    terminal_input_start(0, encoding);
  }
  void TearDown() override {
    terminal_input_start(-1, {});
    posix_calls = posix_default_calls;
  }

  // The terminal sends bytes; the next poll takes them.
  void arrive(const std::string& bytes) {
    reads.push_back(bytes);
    terminal_input_arrived();
    terminal_read_input();
  }

  // The events the console reads, at most most of them, as a console does: the terminal's input
  // is taken whenever no event is waiting.
  static std::vector<Event> events(std::size_t most = SIZE_MAX) {
    std::vector<Event> got;
    INPUT_RECORD r;
    DWORD n;
    while (got.size() < most) {
      if (posix_console::pending_events() == 0) terminal_read_input();
      if (!ReadConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), &r, 1, &n) || n != 1) break;
      got.push_back({r.Event.KeyEvent.bKeyDown != 0, r.Event.KeyEvent.wVirtualKeyCode,
                     static_cast<unsigned char>(r.Event.KeyEvent.uChar.AsciiChar)});
    }
    return got;
  }
};

TEST_F(TerminalInput, CharactersBecomeBytesOfTheInputCodePage) {
  struct Case {
    const char* name;
    const char* codeset;  // the terminal's, as the locale names it
    std::string bytes;
    unsigned char character;
  };
  const Case cases[] = {
      {"a digit", "UTF-8", "7", '7'},
      {"UTF-8 er is byte E0 of 866", "UTF-8", "\xD1\x80", 0xE0},
      {"UTF-8 capital yo is byte F0 of 866", "UTF-8", "\xD0\x81", 0xF0},
      {"the euro sign has no byte in 866", "UTF-8", "\xE2\x82\xAC", '?'},
      {"a character beyond the first plane", "UTF-8", "\xF0\x9F\x98\x80", '?'},
      {"byte F0 of a 1251 terminal is er", "CP1251", "\xF0", 0xE0},
      {"byte 98 of a 1251 terminal is no character", "CP1251", "\x98", '?'},
      {"byte F0 of an 866 terminal is itself", "IBM866", "\xF0", 0xF0},
      {"byte F0 of an ASCII terminal is unknown", "ANSI_X3.4-1968", "\xF0", '?'},
      {"byte D2 of a KOI8-R terminal is er", "KOI8-R", "\xD2", 0xE0},
      {"byte 90 of KOI8-R is the light shade, B0 of 866", "KOI8-R", "\x90", 0xB0},
      {"byte 9B of KOI8-R is a character, no CSI", "KOI8-R", "\x9B", '?'},
      {"byte A4 of KOI8-U is Ukrainian ie, F3 of 866", "KOI8-U", "\xA4", 0xF3},
      {"byte E0 of ISO-8859-5 is er", "ISO-8859-5", "\xE0", 0xE0},
      {"byte 85 of ISO-8859-5 is a C1 control, no character", "ISO-8859-5", "\x85", '?'},
      {"byte A4 of ISO-8859-1 is the currency sign, FD of 866", "ISO-8859-1", "\xA4", 0xFD},
      {"byte E9 of ISO-8859-1, e acute, has no byte in 866", "ISO-8859-1", "\xE9", '?'},
  };
  for (const Case& c : cases) {
    start(encoding_of_codeset(c.codeset));
    arrive(c.bytes);
    const std::vector<Event> got = events();
    ASSERT_EQ(got.size(), 2u) << c.name;
    EXPECT_TRUE(got[0].down && !got[1].down) << c.name << ": key-down, then key-up";
    EXPECT_EQ(got[0].ch, c.character) << c.name;
    EXPECT_EQ(got[1].ch, c.character) << c.name;
  }
}

TEST_F(TerminalInput, ASequenceSplitBetweenReadsStillDecodes) {
  start({.utf8 = true});
  // The digit must be delivered at once although the same read ends inside a sequence; only ESC
  // and the bracket are held back.
  arrive("1\x1B[");
  EXPECT_EQ(events(), (std::vector<Event>{{true, '1', '1'}, {false, '1', '1'}}));
  arrive("1;5");
  EXPECT_TRUE(events().empty()) << "the sequence is not complete yet";
  // D completes ESC [1;5D, which is Ctrl+Left, and the 2 after it must be seen as a key of its
  // own.
  arrive("D2");
  EXPECT_EQ(events(),
            (std::vector<Event>{
                {true, VK_LEFT, 0}, {false, VK_LEFT, 0}, {true, '2', '2'}, {false, '2', '2'}}));
}

TEST_F(TerminalInput, ALoneEscWaitsForWhatFollows) {
  start({.utf8 = true});
  arrive("\x1B");
  EXPECT_TRUE(events().empty()) << "an ESC that may begin a sequence is not a key at once";
  arrive("[A");
  EXPECT_EQ(events(), (std::vector<Event>{{true, VK_UP, 0}, {false, VK_UP, 0}}));
}

// The clock of the test: milliseconds that pass only when the test says so.
long long test_milliseconds;
// Ignores which clock is asked for, so the code under test may use any. At 1049 ms it gives 1
// second and 49,000,000 nanoseconds.
int test_clock(clockid_t, timespec* t) {
  constexpr long long PER_SECOND = 1000, NANOSECONDS_PER = 1000000;
  t->tv_sec = test_milliseconds / PER_SECOND;
  t->tv_nsec = test_milliseconds % PER_SECOND * NANOSECONDS_PER;
  return 0;
}

TEST_F(TerminalInput, ALoneEscIsTheEscKeyOnceTheTerminalHasBeenQuietFor50Milliseconds) {
  test_milliseconds = 1000;
  posix_calls.clock_gettime = test_clock;
  start({true, 0});
  arrive("\x1B");
  test_milliseconds += 49;
  terminal_read_input();
  EXPECT_TRUE(events().empty()) << "49 ms after it, the ESC may still begin a sequence";
  test_milliseconds += 1;
  terminal_read_input();
  EXPECT_EQ(events(), (std::vector<Event>{{true, VK_ESCAPE, 27}, {false, VK_ESCAPE, 27}}));
}

TEST_F(TerminalInput, UnknownSequencesAreDroppedAndTheKeysAfterThemKept) {
  start({.utf8 = true});
  // The first sequence ends at its final byte z. In the second, the dollar sign is an intermediate
  // byte and y the final one, so just the 3 is left as a key.
  arrive("\x1B[99;99z\x1B[?5$y3");
  EXPECT_EQ(events(), (std::vector<Event>{{true, '3', '3'}, {false, '3', '3'}}));
}

// Only the key after them comes out, however the bytes come: a title longer than the buffer,
// an answer split between reads, the 8-bit forms where the terminal's set has them.
TEST_F(TerminalInput, ControlStringsAndBrokenSequencesAreDroppedWhole) {
  struct Case {
    const char* name;
    const char* codeset;
    std::vector<std::string> reads;
  };
  const std::string title = "\x1B]2;" + std::string(600, 'x') + "\a";
  const Case cases[] = {
      {"a title longer than the buffer, in one read", "UTF-8", {title + "3"}},
      {"a title in pieces",
       "UTF-8",
       {title.substr(0, 100), title.substr(100, 300), title.substr(400) + "3"}},
      {"parameters beyond the bound, split", "UTF-8", {"\x1B[" + std::string(100, '1'), ";1R3"}},
      {"an 8-bit CSI of ISO-8859-5",
       "ISO-8859-5",
       {"\x9B"
        "1;5A3"}},
      {"an 8-bit OSC of ISO-8859-5",
       "ISO-8859-5",
       {"\x9D"
        "0;t",
        "\x9C"
        "3"}},
  };
  for (const Case& c : cases) {
    start(encoding_of_codeset(c.codeset));
    for (const std::string& read : c.reads) arrive(read);
    // A read takes what the buffer holds; the poll finds the rest ready.
    for (int polls = 0; !reads.empty() && polls < 10; ++polls) terminal_read_input();
    EXPECT_EQ(events(), (std::vector<Event>{{true, '3', '3'}, {false, '3', '3'}})) << c.name;
  }
}

TEST_F(TerminalInput, AKeyWithAltIsAWholeStrokeOfAltAsWell) {
  struct Case {
    const char* name;
    std::string bytes;
    Event key_down, key_up;
  };
  // In the CSI form the parameter 3 means Alt, being 1 plus the modifier bit 2. The digit 5 is
  // written as \x35 because a plain 5 after \x1B would be taken into the hexadecimal escape.
  const Case cases[] = {
      {"Alt+End in CSI form", "\x1B[1;3F", {true, VK_END, 0}, {false, VK_END, 0}},
      {"Alt as the ESC prefix of the digit 5", "\x1B\x35", {true, '5', '5'}, {false, '5', '5'}},
  };
  for (const Case& c : cases) {
    start({.utf8 = true});
    arrive(c.bytes);
    EXPECT_EQ(events(),
              (std::vector<Event>{{true, VK_MENU, 0}, c.key_down, c.key_up, {false, VK_MENU, 0}}))
        << c.name;
  }
}

TEST_F(TerminalInput, BytesReadBeforeTheStartComeFirstAndSequencesGoOnAcrossThem) {
  ASSERT_TRUE(posix_console::attach_model({}));
  reads.clear();
  posix_calls.read = scripted_read;
  posix_calls.poll = scripted_poll;
  const BYTE typed[] = {'1', 0x1B, '['};
  terminal_input_start(0, {.utf8 = true}, typed);
  arrive("A2");
  EXPECT_EQ(events(), (std::vector<Event>{{true, '1', '1'},
                                          {false, '1', '1'},
                                          {true, VK_UP, 0},
                                          {false, VK_UP, 0},
                                          {true, '2', '2'},
                                          {false, '2', '2'}}));
}

TEST_F(TerminalInput, AFullQueueHoldsKeysBackInOrder) {
  start({.utf8 = true});
  INPUT_RECORD filler = {};
  filler.EventType = KEY_EVENT;
  while (posix_console::pending_events() + 1 < posix_console::QUEUE_SIZE)
    ASSERT_TRUE(posix_console::push_event(filler));
  arrive("45");
  EXPECT_EQ(posix_console::pending_events(), posix_console::QUEUE_SIZE - 1) << "no room for both";
  std::vector<Event> expected(posix_console::QUEUE_SIZE - 1, Event{false, 0, 0});
  expected.insert(expected.end(),
                  {{true, '4', '4'}, {false, '4', '4'}, {true, '5', '5'}, {false, '5', '5'}});
  EXPECT_EQ(events(), expected);
}

// The bytes after the key that the console takes last stay with the terminal, for whoever reads
// it next: the shell, after the program's final Enter.
TEST_F(TerminalInput, NoBytePastTheKeyTheConsoleTakesIsRead) {
  struct Case {
    const char* name;
    std::string sent;
    std::size_t events;  // the events the console takes
    std::string unread;
  } cases[] = {
      {"a pasted line after Enter", "2\rls\r", 4, "ls\r"},
      {"a sequence after a character", "7\x1b[A", 2, "\x1b[A"},
      {"a character after a sequence", "\x1b[D8", 2, "8"},
      {"a character after a UTF-8 one", "\xd1\x80x", 2, "x"},
  };
  for (const Case& c : cases) {
    start({.utf8 = true});
    arrive(c.sent);
    EXPECT_EQ(events(c.events).size(), c.events) << c.name;
    std::string unread;
    for (const std::string& r : reads) unread += r;
    EXPECT_EQ(unread, c.unread) << c.name;
  }
}

}  // namespace
