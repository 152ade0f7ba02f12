// The terminal mirror against a terminal emulator: the bytes the backend writes go into libvterm,
// whose screen must then show what the console model holds, cell by cell, with the cursor.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/crt.h"
#include "platform/posix/console_model/console_model.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/mirror.h"
#include "platform/posix/terminal/terminal.h"
#include "support/faults.h"
#include "support/system_state.h"

namespace {

using namespace product;

VTerm* emulator;
std::size_t writes;

ssize_t into_emulator(int, const void* bytes, size_t n) {
  ++writes;
  vterm_input_write(emulator, static_cast<const char*>(bytes), n);
  return static_cast<ssize_t>(n);
}

// The palette index a terminal gives each console colour (blue 1, green 2, red 4, bright 8).
constexpr int PALETTE[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int DEFAULT_COLOUR = -1;

int palette_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return DEFAULT_COLOUR;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

// Grey on black is the terminal's default pair; every other colour is its palette entry.
int expected_foreground(WORD a) { return (a & 0x0F) == 0x07 ? DEFAULT_COLOUR : PALETTE[a & 0x0F]; }
int expected_background(WORD a) {
  return (a >> 4 & 0x0F) == 0x00 ? DEFAULT_COLOUR : PALETTE[a >> 4 & 0x0F];
}

class Mirror : public ::testing::Test {
 protected:
  void start(SHORT width, SHORT height, TerminalEncoding encoding = {.utf8 = true}) {
    support::reset_system_state();
    ASSERT_TRUE(posix_console::attach_model(
        {.width = width,
         .height = height,
         .window = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)}}));
    emulator = vterm_new(height, width);
    vterm_set_utf8(emulator, encoding.utf8);
    vterm_screen_reset(vterm_obtain_screen(emulator), 1);
    // What the terminal showed before the program: the mirror must not count on blanks.
    for (int i = 0; i < width * height; ++i) vterm_input_write(emulator, "#", 1);
    posix_calls.write = into_emulator;
    terminal_mirror_start(STDOUT_FILENO, encoding);
    CRT_INIT();
  }
  void TearDown() override {
    terminal_mirror_start(-1, {});
    support::reset_system_state();
    if (emulator) vterm_free(emulator);
    emulator = nullptr;
  }

  // Writes bytes through OUTPUT as the console device does, and flushes the mirror.
  void write(const std::string& bytes) {
    std::memcpy(OUTPUT.BUFFER, bytes.data(), bytes.size());
    OUTPUT.BUFFERPOS = static_cast<std::int32_t>(bytes.size());
    CRTWRITE(OUTPUT);
  }

  VTermScreenCell shown(int x, int y) {
    VTermScreenCell cell;
    vterm_screen_get_cell(vterm_obtain_screen(emulator), {y, x}, &cell);
    return cell;
  }

  // Every cell of the emulator against the model, colours included, and the cursor.
  void expect_screen_is_model(const char* what) {
    terminal_flush();
    const COORD size = posix_console::size();
    int rows, columns;
    vterm_get_size(emulator, &rows, &columns);
    for (int y = 0; y < size.Y && y < rows; ++y)
      for (int x = 0; x < size.X; ++x) {
        const CHAR_INFO model = posix_console::cell(x, y);
        const VTermScreenCell cell = shown(x, y);
        const char32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        ASSERT_EQ(ch, model.Char.UnicodeChar) << what << " at " << x << "," << y;
        ASSERT_EQ(palette_index(cell.fg, true), expected_foreground(model.Attributes))
            << what << " foreground at " << x << "," << y;
        ASSERT_EQ(palette_index(cell.bg, false), expected_background(model.Attributes))
            << what << " background at " << x << "," << y;
      }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(emulator), &cursor);
    EXPECT_EQ(cursor.col, posix_console::cursor().X) << what;
    EXPECT_EQ(cursor.row, posix_console::cursor().Y) << what;
  }
};

TEST_F(Mirror, ClearingAndLinesFollowTheModel) {
  start(20, 6);
  CLRSCR();
  expect_screen_is_model("cleared");
  write("first line\r\nsecond\r\n");
  expect_screen_is_model("two lines");
  EXPECT_EQ(shown(0, 1).chars[0], U's');
}

TEST_F(Mirror, WrapAtTheLastColumnIsTheConsolesNotTheTerminals) {
  start(10, 4);
  CLRSCR();
  write("0123456789");  // a run to the right edge: the cursor stays beyond it
  expect_screen_is_model("run to the edge");
  for (char c : std::string("abcdefghijk")) WRITECHAR(static_cast<std::uint8_t>(c));
  SETSCREENCURSOR(CURRX, CURRY);
  expect_screen_is_model("characters wrapped one by one");
  GOTOXY(10, 4);
  write("Z");  // the bottom-right cell: a terminal that wrapped by itself would scroll
  SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), {0, 0});
  expect_screen_is_model("bottom-right cell");
  EXPECT_EQ(shown(9, 3).chars[0], U'Z');
  EXPECT_EQ(shown(0, 0).chars[0], U'0');
}

TEST_F(Mirror, ScrollingAtTheBottomRow) {
  start(12, 3);
  CLRSCR();
  write("one\r\ntwo\r\nthree\r\nfour\r\nfive");
  expect_screen_is_model("scrolled twice");
  EXPECT_EQ(shown(0, 0).chars[0], U't');
  EXPECT_EQ(shown(0, 2).chars[0], U'f');
}

TEST_F(Mirror, EveryAttributeGetsItsColours) {
  start(16, 16);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD done;
  for (SHORT a = 0; a < 256; ++a) {
    const WORD attribute = static_cast<WORD>(a);
    const COORD at = {static_cast<SHORT>(a % 16), static_cast<SHORT>(a / 16)};
    WriteConsoleOutputCharacterA(out, "x", 1, at, &done);
    WriteConsoleOutputAttribute(out, &attribute, 1, at, &done);
  }
  expect_screen_is_model("all 256 attributes");
}

TEST_F(Mirror, CodePageCharactersAndControlBytes) {
  start(32, 6);
  CLRSCR();
  std::string upper;  // all but 0x98, which has no character in 1251
  for (int b = 0x80; b <= 0xFF; ++b)
    if (b != 0x98) upper += static_cast<char>(b);
  write(upper);  // the device shows them in code page 1251
  expect_screen_is_model("the upper half of 1251");

  struct Case {
    const char* name;
    char byte;
    char32_t shown;
  };
  const Case cases[] = {
      {"byte 1 as a PC console shows it", '\x01', U'\u263A'},
      {"ESC as an arrow, never as a sequence", '\x1B', U'\u2190'},
      {"DEL as a house", '\x7F', U'\u2302'},
      {"0x98, no character in 1251, as ?", '\x98', U'?'},
      {"byte 0 as a blank", '\x00', U' '},
  };
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleOutputCP(1251);
  for (const Case& c : cases) {
    DWORD done;
    WriteConsoleOutputCharacterA(out, &c.byte, 1, {0, 5}, &done);
    terminal_flush();
    EXPECT_EQ(shown(0, 5).chars[0] == 0 ? U' ' : shown(0, 5).chars[0], c.shown) << c.name;
  }
}

TEST_F(Mirror, AnAsciiTerminalShowsQuestionMarks) {
  start(20, 2, {.utf8 = false});
  CLRSCR();
  write("\xC0\xE1 ok\xB9");
  terminal_flush();
  std::u32string row;
  for (int x = 0; x < 6; ++x) row += shown(x, 0).chars[0] == 0 ? U' ' : shown(x, 0).chars[0];
  EXPECT_EQ(row, U"?? ok?");
}

TEST_F(Mirror, ARepaintRedrawsEverythingTheTerminalLost) {
  start(10, 3);
  CLRSCR();
  write("kept\r\non screen");
  terminal_flush();
  const std::string shell = "\x1B[2J\x1B[1;1Hshell text\x1B[41m";  // drawn while suspended
  vterm_input_write(emulator, shell.data(), shell.size());
  mirror_repaint();
  expect_screen_is_model("repainted");
}

// After the terminal has shrunk the rows beyond its height are not sent: a terminal would show
// each of them on its last row.
TEST_F(Mirror, ATerminalThatShrinksShowsOnlyTheRowsThatFit) {
  constexpr int SHRUNK_ROWS = 3;
  start(20, 6);
  CLRSCR();
  write("row 1\r\nrow 2\r\nrow 3");
  terminal_flush();
  vterm_set_size(emulator, SHRUNK_ROWS, 20);
  mirror_resize(20, SHRUNK_ROWS);
  expect_screen_is_model("repainted at the smaller size");
  GOTOXY(1, 6);
  write("row 6");
  GOTOXY(6, 3);
  expect_screen_is_model("a row below the terminal written");
  EXPECT_EQ(shown(0, 2).chars[0], U'r');
  EXPECT_EQ(shown(4, 2).chars[0], U'3');
}

// A terminal left non-blocking takes nothing while it is full: the mirror waits until it takes
// bytes again and sends the rest, as after an interrupted write.
std::vector<pollfd> polls;
int ready_again(pollfd* fds, nfds_t count, int timeout) {
  EXPECT_EQ(timeout, -1) << "no bound on the wait";
  for (nfds_t i = 0; i < count; ++i) {
    polls.push_back(fds[i]);
    fds[i].revents = fds[i].events;
  }
  return static_cast<int>(count);
}

struct Ended {
  int code;
};
void ended(int code) { throw Ended{code}; }

TEST_F(Mirror, AWriteThatWouldBlockOrIsInterruptedIsMadeAgainAndLosesNothing) {
  struct Case {
    const char* what;
    int error;
    bool waits;
  } cases[] = {{"interrupted", EINTR, false}, {"would block", EAGAIN, true}};
  start(20, 4);
  CLRSCR();
  terminal_flush();
  for (const Case& c : cases) {
    support::InjectedCalls calls;
    calls.fail(support::Transfer::write, 1, c.error)
        .replace(&PosixCalls::poll, ready_again)
        .replace(&PosixCalls::exit, ended);
    polls.clear();
    try {
      write(std::string("a write ") + c.what + "\r\n");
      expect_screen_is_model(c.what);
    } catch (const Ended& e) {
      ADD_FAILURE() << c.what << ": the program ended with " << e.code;
    }
    EXPECT_EQ(calls.calls(support::Transfer::write), 2) << c.what;
    ASSERT_EQ(polls.size(), c.waits ? 1u : 0u) << c.what;
    if (c.waits) {
      EXPECT_EQ(polls[0].fd, STDOUT_FILENO);
      EXPECT_EQ(polls[0].events, POLLOUT);
    }
  }
}

TEST_F(Mirror, OneWritePerOperationAndPerEchoedKey) {
  start(20, 5);
  CLRSCR();
  write("prompt\r\n");
  writes = 0;
  write("a longer line of text\r\n");
  EXPECT_EQ(writes, 1u) << "one line";
  for (char c : std::string("12\r")) {
    INPUT_RECORD e = {};
    e.EventType = KEY_EVENT;
    e.Event.KeyEvent.bKeyDown = TRUE;
    e.Event.KeyEvent.uChar.AsciiChar = c;
    e.Event.KeyEvent.wVirtualScanCode = c == '\r' ? 0x1C : 0x02;
    posix_console::push_event(e);
  }
  writes = 0;
  CRTREAD(INPUT);
  EXPECT_EQ(writes, 3u) << "two digits and Enter";
  writes = 0;
  CLRSCR();
  EXPECT_EQ(writes, 1u) << "clearing";
  expect_screen_is_model("after the typed line");
}

}  // namespace
