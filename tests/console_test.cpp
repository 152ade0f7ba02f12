// The console device on the console model: cells, attributes, the cursor and the code page
// after screen output, clearing and scrolling, and the line editor's handling of keys.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "console/crt.h"
#include "platform/posix/terminal/input.h"
#include "support/dialogue_texts.h"
#include "support/faults.h"
#include "support/model.h"
#include "support/system_state.h"

namespace {

using namespace product;

using model::Key;

// The editor waits for a key that no test will send: the test fails instead of hanging.
useconds_t last_pause;
// Stands in for usleep. The exception leaves the editor's waiting loop and passes through CRTREAD
// to the test, while the recorded pause remains for it to check.
int no_more_keys(useconds_t pause) {
  last_pause = pause;
  throw std::runtime_error("waiting for a key that never comes");
}

// Every test starts with a freshly attached console model and initialized INPUT and OUTPUT. Tests
// that need another geometry, or a clean state for each case of a table, attach again in their
// body.
class Console : public ::testing::Test {
 protected:
  // May be called repeatedly. The old injected calls go first, then the system state, and CRT_INIT
  // runs only once the model is attached because it captures the window and attribute from it. A
  // replacement made by a test is lost here and has to be made again afterwards.
  void attach(posix_console::Settings s = {}) {
    calls.reset();
    support::reset_system_state();
    ASSERT_TRUE(posix_console::attach_model(s));
    CRT_INIT();
    calls.emplace().replace(&PosixCalls::usleep, no_more_keys);
  }
  void SetUp() override { attach(); }
  void TearDown() override {
    calls.reset();
    support::reset_system_state();
  }
  // Optional so that attach can end one set of replaced calls and begin another within the same
  // test.
  std::optional<support::InjectedCalls> calls;

  // Puts bytes into OUTPUT's buffer and has the device write them, as a flush does.
  void write(const std::string& bytes) {
    // Nothing checks the length, so the bytes must fit OUTPUT's buffer; the longest text written
    // here is 256 bytes. BUFFERPOS then tells the device how many are waiting.
    std::copy(bytes.begin(), bytes.end(), OUTPUT.BUFFER);
    OUTPUT.BUFFERPOS = static_cast<std::int32_t>(bytes.size());
    CRTWRITE(OUTPUT);
  }
  // Takes zero-based positions in the whole buffer, unlike GOTOXY, which counts from 1 within the
  // window.
  void at(SHORT x, SHORT y) { SetConsoleCursorPosition(GetStdHandle(STD_OUTPUT_HANDLE), {x, y}); }
  static std::pair<int, int> cursor() {
    return {posix_console::cursor().X, posix_console::cursor().Y};
  }

  // Queues the events and reads one line with the editor.
  std::string read_line(const std::vector<INPUT_RECORD>& events) {
    // The events should contain something that ends the line; otherwise the editor runs out of
    // keys and no_more_keys throws.
    for (const INPUT_RECORD& e : events) posix_console::push_event(e);
    CRTREAD(INPUT);
    EXPECT_EQ(INPUT.BUFFERPOS, 0);
    // BUFFEREND gives the length, so the returned line includes its CR LF and would keep a zero
    // byte.
    return std::string(reinterpret_cast<const char*>(INPUT.BUFFER), INPUT.BUFFEREND);
  }
};

TEST_F(Console, SetUpCapturesWindowAndAttribute) {
  // The settings count cells from 0 and the WIND variables from 1, so column 4 becomes 5 and row
  // 124 becomes 125.
  attach({.width = 300, .height = 300, .window = {4, 100, 83, 124}, .attribute = 0x1E});
  EXPECT_EQ(WINDMINX, 5u);
  EXPECT_EQ(WINDMINY, 101u);
  EXPECT_EQ(WINDMAXX, 84u);
  EXPECT_EQ(WINDMAXY, 125u);
  EXPECT_EQ(TEXTATTR, 0x1E);
  EXPECT_EQ(OUTPUT.TRANSFERPROC, CRTWRITE);
  EXPECT_EQ(OUTPUT.FLUSHPROC, CRTWRITE);
  EXPECT_EQ(INPUT.TRANSFERPROC, CRTREAD);
  EXPECT_EQ(INPUT.FLUSHPROC, CRTRETURN);
  EXPECT_EQ(INPUT.MODE, MODE_INPUT);
  EXPECT_EQ(OUTPUT.HANDLE, GetStdHandle(STD_OUTPUT_HANDLE));
}

TEST_F(Console, PromptIsOneRunInTheAnsiCodePage) {
  attach({.width = 80, .height = 25, .window = {0, 0, 79, 24}, .attribute = 0x1E});
  CLRSCR();
  write(texts::PROMPT1 + "\r\n");
  EXPECT_EQ(model::text_of(0), texts::PROMPT1_SHOWN);
  // Counted over CLRSCR and the write together, so clearing the window adds no character request.
  EXPECT_EQ(posix_console::character_requests(), 1u) << "the run is one character request";
  for (int x = 0; x < 17; ++x) EXPECT_EQ(posix_console::cell(x, 0).Attributes, 0x1E) << x;
  EXPECT_EQ(cursor(), std::make_pair(0, 1));
  EXPECT_EQ(posix_console::output_codepage(), 866u) << "the console's code page is restored";
}

TEST_F(Console, CursorMovesAndWraps) {
  // A window of columns 2..11 and rows 1..6 inside a 20 x 10 buffer.
  struct Case {
    // The starting and expected cursors are zero-based buffer positions. In the run past the edge,
    // twelve characters from column 2 pass column 11, so the wrap takes one row and the LF
    // another: row 1 becomes 3.
    const char* what;
    SHORT x, y;  // where the console's cursor starts
    std::string bytes;
    std::pair<int, int> cursor;
  } cases[] = {
      {"run ending at the right edge, then CR LF", 2, 1, "0123456789\r\n", {2, 2}},
      {"run reaching the rightmost column does not wrap", 11, 1, "x\r\n", {2, 2}},
      {"run past the right edge, then LF", 2, 1, "0123456789ab\n", {2, 3}},
      {"LF alone keeps the column", 5, 1, "\n", {5, 2}},
      {"BS at the left edge does nothing", 2, 1, "\b", {2, 1}},
      {"BS moves left without erasing", 5, 1, "\b", {4, 1}},
      {"BEL does nothing", 5, 1, "\a", {5, 1}},
      {"CR returns to the left edge", 7, 3, "\r", {2, 3}},
  };
  for (const Case& c : cases) {
    attach({.width = 20, .height = 10, .window = {2, 1, 11, 6}});
    at(c.x, c.y);
    write(c.bytes);
    EXPECT_EQ(cursor(), c.cursor) << c.what;
  }
  // The echo's single characters wrap at once, so CR LF after one in the last column leaves an
  // empty row.
  attach({.width = 20, .height = 10, .window = {2, 1, 11, 6}});
  // CURRX and CURRY count from 1, so this is buffer column 11, row 1, the window's last column.
  // The x wraps to column 3 of row 3, CR leaves it there, and LF moves to row 4. The same bytes
  // through write() go down one row only.
  CURRX = 12;
  CURRY = 2;
  for (std::uint8_t c : {'x', '\r', '\n'}) WRITECHAR(c);
  EXPECT_EQ(CURRX, 3u);
  EXPECT_EQ(CURRY, 4u);

  attach({.width = 20, .height = 10, .window = {2, 1, 11, 6}});
  at(4, 1);
  write("abc\b\a");
  EXPECT_EQ(model::row(1, 4, 6), u"abc") << "nothing erased";
}

TEST_F(Console, LineFeedOnTheBottomRowScrollsTheWindowOnly) {
  attach({.width = 20, .height = 10, .window = {2, 1, 11, 6}, .attribute = 0x2A});
  DWORD done;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // All 20 x 10 cells are marked before the window's rows are written, so a scroll that touched
  // cells outside the window would disturb the marks.
  FillConsoleOutputCharacterA(out, '#', 200, {0, 0}, &done);
  for (SHORT y = 1; y <= 6; ++y) {
    at(2, y);
    // Rows 1 to 6 get the letters b to g. After the scroll row 1 shows c and row 5 shows g, hence
    // the y + 1 in the check below.
    write(std::string(1, static_cast<char>('a' + y)));
  }
  at(5, 6);
  write("\n");
  EXPECT_EQ(cursor(), std::make_pair(5, 6)) << "the cursor stays on the bottom row";
  for (SHORT y = 1; y <= 5; ++y)
    EXPECT_EQ(model::row(y, 2, 2), std::u16string(1, static_cast<char16_t>('a' + y + 1))) << y;
  EXPECT_EQ(model::row(6, 2, 11), std::u16string(10, u' '));
  // The row that scrolls in takes the current text attribute, not just blanks.
  EXPECT_EQ(posix_console::cell(2, 6).Attributes, 0x2A);
  EXPECT_EQ(model::row(0, 0, 19), std::u16string(20, u'#')) << "above the window";
  EXPECT_EQ(model::row(7, 0, 19), std::u16string(20, u'#')) << "below the window";
  EXPECT_EQ(model::row(3, 0, 1), u"##") << "left of the window";
  EXPECT_EQ(model::row(3, 12, 19), std::u16string(8, u'#')) << "right of the window";
}

// Removing the only line of the window scrolls an empty rectangle: the row becomes blank, and
// rows outside the window stay as they were.
TEST_F(Console, ALineEndInAWindowOneRowHighBlanksTheRow) {
  attach({.width = 20, .height = 3, .window = {0, 0, 19, 0}});
  DWORD done;
  // Marks row 1 alone, the row directly below the window.
  FillConsoleOutputCharacterA(GetStdHandle(STD_OUTPUT_HANDLE), 'b', 20, {0, 1}, &done);
  write("only row\r\n");
  EXPECT_EQ(model::text_of(0), u"");
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
  EXPECT_EQ(model::text_of(1), u"bbbbbbbbbbbbbbbbbbbb") << "below the window";
}

TEST_F(Console, WindowInsideALargerBuffer) {
  attach({.width = 80, .height = 300, .window = {0, 100, 79, 124}});
  DWORD done;
  FillConsoleOutputCharacterA(GetStdHandle(STD_OUTPUT_HANDLE), '#', 80 * 300, {0, 0}, &done);
  // Starts the cursor outside the window, to show that CLRSCR takes it to the window's top left
  // corner from anywhere in the buffer.
  at(7, 3);
  CLRSCR();
  EXPECT_EQ(cursor(), std::make_pair(0, 100));
  EXPECT_EQ(model::row(99, 0, 79), std::u16string(80, u'#'));
  EXPECT_EQ(model::row(100, 0, 79), std::u16string(80, u' '));
  EXPECT_EQ(model::row(124, 0, 79), std::u16string(80, u' '));
  EXPECT_EQ(model::row(125, 0, 79), std::u16string(80, u'#'));

  write("top\r\n");
  // Row 124 is the window's last, so this line end scrolls: "bottom" moves up to row 123 and
  // "top", on row 100, is lost.
  at(0, 124);
  write("bottom\r\n");
  EXPECT_EQ(cursor(), std::make_pair(0, 124));
  EXPECT_EQ(model::text_of(99), std::u16string(80, u'#'));
  EXPECT_EQ(model::text_of(100), u"") << "the window's first line scrolled away";
  EXPECT_EQ(model::text_of(123), u"bottom");
  EXPECT_EQ(model::text_of(125), std::u16string(80, u'#'));
}

// The window is 80 columns wide but the buffer 300. The run is not split at the window's edge; it
// goes on to column 255 and leaves the cursor at 256, outside the window.
TEST_F(Console, FullBufferIsOneRunOnTheCursorRow) {
  attach({.width = 300, .height = 5, .window = {0, 0, 79, 4}});
  write(std::string(256, 'z'));
  EXPECT_EQ(posix_console::character_requests(), 1u);
  EXPECT_EQ(model::row(0, 0, 255), std::u16string(256, u'z'));
  EXPECT_EQ(model::text_of(1), u"");
  EXPECT_EQ(cursor(), std::make_pair(256, 0));
}

TEST_F(Console, RunPastTheBufferRowGoesOnAtTheNextRow) {
  attach({.width = 10, .height = 3, .window = {0, 0, 9, 2}});
  at(0, 2);
  // Ten characters fill the last row. The other two would belong on row 3, which does not exist,
  // and the cursor keeps its starting place because the move after the run fails.
  write("0123456789xy");
  EXPECT_EQ(model::text_of(2), u"0123456789") << "the buffer's end stops the run";
  EXPECT_EQ(cursor(), std::make_pair(0, 2)) << "a cursor outside the buffer is refused";
}

TEST_F(Console, GotoXYIgnoresPositionsOutsideTheWindow) {
  attach({.width = 80, .height = 50, .window = {0, 10, 39, 29}});
  // Column 3 and row 4 of a window starting at column 0, row 10 are buffer position 3 - 1 = 2 and
  // 10 + 4 - 1 = 13.
  GOTOXY(3, 4);
  EXPECT_EQ(cursor(), std::make_pair(2, 13));
  // One step beyond each edge: the window has 40 columns and 20 rows. A refused position leaves
  // the cursor where the last accepted one put it.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {41, 1}, {1, 21}}) {
    GOTOXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    EXPECT_EQ(cursor(), std::make_pair(2, 13)) << x << "," << y;
  }
  GOTOXY(40, 20);
  EXPECT_EQ(cursor(), std::make_pair(39, 29));
}

TEST_F(Console, BytesShowInTheAnsiCodePage) {
  write("\xE2");
  EXPECT_EQ(posix_console::cell(0, 0).Char.UnicodeChar, u'\u0432') << "ve, as 1251 has it";
  EXPECT_EQ(posix_console::output_codepage(), 866u);
  // The two pages change places, so the letter shown proves that the ANSI page decides and not the
  // console's own output page, which must still be 1251 afterwards.
  attach({.width = 80,
          .height = 25,
          .window = {0, 0, 79, 24},
          .output_codepage = 1251,
          .input_codepage = 866,
          .ansi_codepage = 866});
  write("\xE2");
  EXPECT_EQ(posix_console::cell(0, 0).Char.UnicodeChar, u'\u0442')
      << "te, with 866 as the ANSI page";
  EXPECT_EQ(posix_console::output_codepage(), 1251u);
}

// A row of the editor table: line is what the reader receives, including the CR LF that Enter
// adds.
struct Edit {
  const char* what;
  std::vector<INPUT_RECORD> events;
  std::string line;
};

// Strings are typed character by character and a Key is pressed as it stands, in the order given,
// so text and editing keys can be mixed in one list.
std::vector<INPUT_RECORD> keys(std::initializer_list<std::variant<const char*, Key>> parts) {
  std::vector<INPUT_RECORD> events;
  for (const auto& p : parts) {
    if (std::holds_alternative<const char*>(p))
      model::type(events, std::get<const char*>(p));
    else
      model::press(events, std::get<Key>(p));
  }
  return events;
}

// Typed text, Alt+keypad numbers one after the other, then more typed text.
std::vector<INPUT_RECORD> with_alt(const char* before, std::initializer_list<const char*> numbers,
                                   const char* after) {
  // No Enter is added at the end. A caller puts "\r" in the text after the numbers, except where
  // the Alt number itself ends the line, as 13 does.
  std::vector<INPUT_RECORD> events;
  model::type(events, before);
  for (const char* digits : numbers) model::alt_keypad(events, digits);
  model::type(events, after);
  return events;
}

TEST_F(Console, LineEditorKeys) {
  using namespace model;
  std::vector<INPUT_RECORD> repeated;
  // One key-down event with a repeat count of 5 and no release.
  repeated.push_back(key_event(true, '7', 0x08, '7', 0, 5));
  press(repeated, ENTER);
  std::vector<INPUT_RECORD> code_zero;
  press(code_zero, Key{0xFF, 0x00, 0});  // a special key with extended code 0
  type(code_zero, "2");                  // taken as that key's code, so ignored
  press(code_zero, ENTER);

  // Typing replaces the character under the cursor: after "12" and Left the cursor is on the 2, so
  // 3 gives "13". An Alt number keeps its low byte: 300 - 256 = 44, the comma.
  const Edit edits[] = {
      {"digit and Enter", keys({"2", ENTER}), "2\r\n"},
      {"typing overwrites", keys({"12", LEFT, "3", ENTER}), "13\r\n"},
      {"Backspace inside the line does nothing", keys({"12", LEFT, BACKSPACE_KEY, ENTER}),
       "12\r\n"},
      {"Backspace at the end deletes", keys({"12", BACKSPACE_KEY, "3", ENTER}), "13\r\n"},
      {"Home, then Enter keeps the line", keys({"12", HOME, ENTER}), "12\r\n"},
      {"End after Home", keys({"12", HOME, END, "3", ENTER}), "123\r\n"},
      {"Right over the line", keys({"12", HOME, RIGHT, "5", ENTER}), "15\r\n"},
      {"Esc erases the line", keys({"123", LEFT, ESC_KEY, ENTER}), "\r\n"},
      {"Ctrl-Z is ignored", keys({"1", CTRL_Z_KEY, "2", ENTER}), "12\r\n"},
      {"Shift+Left acts as Left", keys({"12", SHIFT_LEFT, "3", ENTER}), "13\r\n"},
      {"Ctrl+Left is dropped", keys({"12", CTRL_LEFT, "3", ENTER}), "123\r\n"},
      {"Alt+Enter is dropped", keys({"1", ALT_ENTER, "2", ENTER}), "12\r\n"},
      {"keypad Enter ends the line", keys({"4", KEYPAD_ENTER}), "4\r\n"},
      {"keypad slash types a slash", keys({"1", KEYPAD_SLASH, "2", ENTER}), "1/2\r\n"},
      {"Shift+Tab is dropped, Tab typed", keys({"1", SHIFT_TAB, TAB_KEY, ENTER}), "1\t\r\n"},
      {"function key dropped", keys({"1", F1, ENTER}), "1\r\n"},
      {"a repeat count of 5 gives one key", repeated, "7\r\n"},
      {"extended code 0 takes the next byte as its code", code_zero, "\r\n"},
      {"Alt+65 types A", with_alt("", {"65"}, "\r"), "A\r\n"},
      {"Alt+300 types 44", with_alt("", {"300"}, "\r"), ",\r\n"},
      {"Alt+0 keeps the number open for the next digits", with_alt("", {"0", "65"}, "\r"), "A\r\n"},
      {"Alt+13 ends the line", with_alt("5", {"13"}, ""), "5\r\n"},
      {"Alt+26 is ignored as Ctrl-Z", with_alt("5", {"26"}, "\r"), "5\r\n"},
  };
  for (const Edit& e : edits) {
    // A fresh console for each row, so that events left unread, such as the release of Enter,
    // cannot reach the next line.
    SetUp();
    EXPECT_EQ(read_line(e.events), e.line) << e.what;
    EXPECT_EQ(posix_console::output_codepage(), 866u) << e.what;
  }
}

// Reports end of input, so the editor sees only the bytes handed to terminal_input_start and the
// real standard input is not touched.
ssize_t nothing_more_read(int, void*, size_t) { return 0; }

// The terminal's input, brought whenever the console's events are counted.
const posix_console::ConsoleWatcher TERMINAL_INPUT = {nullptr, nullptr,
                                                      [] { terminal_read_input(); }};

// Alt or Ctrl with a character that no layout has is a special key that the editor ignores,
// and the key after it stays a key of its own: the bytes come from the terminal.
TEST_F(Console, AModifiedKeyOfNoLayoutLeavesTheNextKeyItsOwn) {
  struct Case {
    const char* what;
    TerminalEncoding encoding;
    std::string key;
  };
  const Case cases[] = {
      {"Alt+e acute, ESC and UTF-8", {}, "\x1b\xc3\xa9"},
      {"Alt+euro", {}, "\x1b\xe2\x82\xac"},
      {"Ctrl+e acute in the keyboard protocol", {}, "\x1b[233;5u\x1b[233;5:3u"},
      {"Alt with a byte of a single-byte terminal", encoding_of_codeset("CP1251"), "\x1b\xe9"},
  };
  for (const Case& c : cases) {
    SetUp();
    // Has to follow SetUp, which builds a new set of replaced calls.
    calls->replace(&PosixCalls::read, nothing_more_read);
    // With the key ignored, Backspace turns "12" into "1" and the line ends as "13". Were the key
    // to swallow the one after it, Backspace would be lost and the line would be "123".
    const std::string typed = "12" + c.key + "\x7f" + "3\r";
    terminal_input_start(0, c.encoding,
                         {reinterpret_cast<const BYTE*>(typed.data()), typed.size()});
    // read_line gets no events of its own here; the watcher brings them in from the terminal bytes
    // when the editor looks for keys.
    posix_console::watch(&TERMINAL_INPUT);
    EXPECT_EQ(read_line({}), "13\r\n") << c.what << ": Backspace took the 2";
    // Both are undone within the round, so later tests do not get keys from this terminal text.
    posix_console::watch(nullptr);
    terminal_input_start(-1, {});
  }
}

// The terminal backend gives a key of no layout SCAN_NO_LAYOUT: REMAPSCANCODE keeps it with
// every modifier, and gives no other key's code as it.
TEST_F(Console, TheScanCodeOfAKeyOfNoLayoutIsNoSpecialKeysCode) {
  constexpr std::uint8_t NO_LAYOUT = SCAN_NO_LAYOUT;
  // Goes through every value of the low byte of the modifier state.
  for (int state = 0; state <= 0xFF; ++state) {
    EXPECT_EQ(REMAPSCANCODE(NO_LAYOUT, state), NO_LAYOUT) << state;
    for (int scan = 1; scan <= 0xFF; ++scan) {
      if (scan == NO_LAYOUT) continue;
      // ASSERT ends the test at the first clash, where EXPECT could report tens of thousands.
      ASSERT_NE(REMAPSCANCODE(scan, state), NO_LAYOUT) << scan << " " << state;
    }
  }
}

TEST_F(Console, EchoOfTypedLine) {
  std::vector<INPUT_RECORD> events = keys({"12", model::HOME, model::ENTER});
  // Editing begins wherever the cursor stands, so the echo starts in column 3. Home takes the
  // cursor back, but Enter still keeps the whole line.
  at(3, 2);
  EXPECT_EQ(read_line(events), "12\r\n");
  EXPECT_EQ(model::text_of(2), u"   12");
  EXPECT_EQ(cursor(), std::make_pair(0, 3)) << "the line end is echoed from the first column";

  SetUp();
  EXPECT_EQ(read_line(keys({"123", model::ESC_KEY, model::ENTER})), "\r\n");
  EXPECT_EQ(model::text_of(0), u"") << "erased by backspace, blank, backspace";
}

TEST_F(Console, WaitingForAKeyPollsEveryMillisecond) {
  std::vector<INPUT_RECORD> events;
  model::press(events, model::Key{VK_SHIFT, 0x2A, 0});  // dropped: not a key
  for (const INPUT_RECORD& e : events) posix_console::push_event(e);
  // Cleared so that a pause recorded by an earlier test cannot satisfy the check.
  last_pause = 0;
  EXPECT_THROW(CRTREAD(INPUT), std::runtime_error);
  // usleep counts microseconds, so 1000 is one millisecond.
  EXPECT_EQ(last_pause, 1000u);
  EXPECT_EQ(posix_console::pending_events(), 0u) << "every waiting event was drained first";
}

TEST_F(Console, LineHoldsAtMost254Bytes) {
  std::vector<INPUT_RECORD> events;
  // One digit too many: the 255th is dropped, and 254 digits with CR LF make the 256 bytes of
  // BUFFEREND.
  model::type(events, std::string(255, '9'));
  model::press(events, model::ENTER);
  std::string line = read_line(events);
  EXPECT_EQ(line, std::string(254, '9') + "\r\n");
  EXPECT_EQ(INPUT.BUFFEREND, 256);
}

TEST_F(Console, LongLineWrapsAndBackspaceLeavesTheRowAbove) {
  attach({.width = 10, .height = 5, .window = {0, 0, 9, 4}});
  std::vector<INPUT_RECORD> events;
  // The first ten letters fill row 0 and k lands on row 1. The first Backspace removes k; the
  // second takes j from the line, but the cursor is at the left edge and cannot go back up to
  // erase it.
  model::type(events, "abcdefghijk");
  model::press(events, model::BACKSPACE_KEY);
  model::press(events, model::BACKSPACE_KEY);
  model::press(events, model::ENTER);
  EXPECT_EQ(read_line(events), "abcdefghi\r\n");
  EXPECT_EQ(model::text_of(0), u"abcdefghij") << "the j stays shown though it left the line";
  EXPECT_EQ(model::text_of(1), u"");
  EXPECT_EQ(cursor(), std::make_pair(0, 2));
}

// A special key is two bytes from READKEY: 0, then its extended code, which Alt, Ctrl and Shift
// change.
TEST_F(Console, ExtendedCodesWithModifiers) {
  struct Case {
    std::uint8_t scan;
    DWORD state;
    std::uint8_t code;
    // The event's character, zero except for Shift+Tab, where a tab is present and the key must
    // still arrive as a special key.
    unsigned char ch = 0;
  } cases[] = {
      {0x02, LEFT_ALT_PRESSED, 0x78},
      {0x0D, RIGHT_ALT_PRESSED, 0x83},
      {0x1C, LEFT_ALT_PRESSED, 0xA6},
      {0x3B, LEFT_ALT_PRESSED, 0x68},
      {0x53, LEFT_ALT_PRESSED, 0xA3},
      {0x58, LEFT_ALT_PRESSED, 0x8C},
      {0x0F, LEFT_CTRL_PRESSED, 0x94},
      {0x37, RIGHT_CTRL_PRESSED, 0x96},
      {0x44, LEFT_CTRL_PRESSED, 0x67},
      // Ctrl with the keys of the keypad: Home, Up, PgUp, minus, Left, 5, Right, plus, End,
      // Down, PgDn, Ins and Del.
      {0x47, LEFT_CTRL_PRESSED, 0x77},
      {0x48, LEFT_CTRL_PRESSED, 0x8D},
      {0x49, LEFT_CTRL_PRESSED, 0x84},
      {0x4A, LEFT_CTRL_PRESSED, 0x8E},
      {0x4B, LEFT_CTRL_PRESSED, 0x73},
      {0x4C, LEFT_CTRL_PRESSED, 0x8F},
      {0x4D, LEFT_CTRL_PRESSED, 0x74},
      {0x4E, LEFT_CTRL_PRESSED, 0x4E},
      {0x4F, LEFT_CTRL_PRESSED, 0x75},
      {0x50, LEFT_CTRL_PRESSED, 0x91},
      {0x51, RIGHT_CTRL_PRESSED, 0x76},
      {0x52, LEFT_CTRL_PRESSED, 0x92},
      {0x53, LEFT_CTRL_PRESSED, 0x93},
      {0x57, LEFT_CTRL_PRESSED, 0x89},
      {0x3B, SHIFT_PRESSED, 0x54},
      {0x58, SHIFT_PRESSED, 0x88},
      {0x0F, SHIFT_PRESSED, 0x0F, '\t'},  // Shift+Tab
      {0x57, 0, 0x85},
      {0x4B, SHIFT_PRESSED, 0x4B},
      {0x3B, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED, 0x68},
  };
  for (const Case& c : cases) {
    // Only a key-down is queued, so the two reads below use up the case completely and the next
    // one needs no new console.
    posix_console::push_event(model::key_event(true, 0, c.scan, c.ch, c.state));
    EXPECT_EQ(READKEY(), 0) << std::hex << int(c.scan) << " " << c.state;
    // The code must be read after the zero, or it would be taken for the next case's first byte.
    // The last case expects 0x68, the code of Alt alone, so Alt outranks Ctrl.
    EXPECT_EQ(READKEY(), c.code) << std::hex << int(c.scan) << " " << c.state;
  }
}

}  // namespace
