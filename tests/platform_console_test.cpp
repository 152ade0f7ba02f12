// The console requests of the platform layer on the model: rectangles, runs of cells, code
// pages and handles that are not a console.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/console_model/console_model.h"
#include "support/model.h"

namespace {

// Sends console requests to a small in-memory screen and compares its rows, attributes and cursor
// with what a Windows console would show. Most tests begin with lettered, which attaches a 6 x 6
// screen whose rows can be told apart by letter, so moved, filled and untouched cells are easy to
// see. Requests go through the standard output handle, and results are read straight from the
// model, not through the requests under test. Attaching the model must come first, since the
// handles and cells belong to it.
HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// A 6 x 6 buffer whose row y holds the letters of row y: "aaaaaa", "bbbbbb", ...
void lettered() {
  ASSERT_TRUE(posix_console::attach_model({.width = 6, .height = 6, .window = {0, 0, 5, 5}}));
  DWORD done;
  for (SHORT y = 0; y < 6; ++y)
    FillConsoleOutputCharacterA(out(), static_cast<CHAR>('a' + y), 6, {0, y}, &done);
}

TEST(ConsoleRequests, ScrollMovesInsideTheClipAndFillsWhatItLeaves) {
  lettered();
  // The block covers columns and rows 1 to 4 and moves down one row. Its last row would land on
  // row 5, which the clip excludes, so the f row stays whole. Row 1 is vacated and gets the fill.
  const SMALL_RECT scroll = {1, 1, 4, 4}, clip = {0, 0, 5, 4};
  CHAR_INFO fill{};
  fill.Char.AsciiChar = '.';
  fill.Attributes = 0x4F;
  ASSERT_TRUE(ScrollConsoleScreenBufferA(out(), &scroll, &clip, {1, 2}, &fill));
  const char16_t* rows[] = {u"aaaaaa", u"b....b", u"cbbbbc", u"dccccd", u"edddde", u"ffffff"};
  for (int y = 0; y < 6; ++y) EXPECT_EQ(model::row(y, 0, 5), rows[y]) << y;
  EXPECT_EQ(posix_console::cell(1, 1).Attributes, 0x4F);
  // Column 0 lies outside the moved block, so it keeps the attribute it had.
  EXPECT_EQ(posix_console::cell(0, 1).Attributes, 0x07);
}

TEST(ConsoleRequests, AnEmptyScrollRectangleFillsTheClipAndIsRefusedWithoutOne) {
  lettered();
  // The first rectangle has its top at 6 and its bottom at 5, so it contains no rows.
  const SMALL_RECT below_the_buffer = {0, 6, 5, 5}, last_row = {0, 5, 5, 5};
  CHAR_INFO fill{};
  fill.Char.AsciiChar = '.';
  fill.Attributes = 0x07;
  EXPECT_FALSE(ScrollConsoleScreenBufferA(out(), &below_the_buffer, nullptr, {0, 5}, &fill));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The refused request must leave the screen as it was.
  EXPECT_EQ(model::row(5, 0, 5), u"ffffff");
  // With nothing to move, the entire clip rectangle is filled and the row above it is untouched.
  ASSERT_TRUE(ScrollConsoleScreenBufferA(out(), &below_the_buffer, &last_row, {0, 5}, &fill));
  EXPECT_EQ(model::row(5, 0, 5), u"......");
  EXPECT_EQ(model::row(4, 0, 5), u"eeeeee");
}

TEST(ConsoleRequests, RunsGoOnAtTheNextRowAndStopAtTheEnd) {
  lettered();
  DWORD done;
  // From column 4 of row 4, two characters fit on that row and six on the last one. The count is
  // therefore 8, and the final two characters are dropped without failing the call.
  ASSERT_TRUE(WriteConsoleOutputCharacterA(out(), "0123456789", 10, {4, 4}, &done));
  EXPECT_EQ(done, 8u);
  EXPECT_EQ(model::row(4, 0, 5), u"eeee01");
  EXPECT_EQ(model::row(5, 0, 5), u"234567");
  // Column 6 is one past the last column; a start outside the buffer is refused rather than moved
  // inside.
  EXPECT_FALSE(WriteConsoleOutputCharacterA(out(), "x", 1, {6, 0}, &done)) << "outside";
  EXPECT_FALSE(SetConsoleCursorPosition(out(), {0, 6}));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ConsoleRequests, CharactersTakeTheCodePageOfTheirWrite) {
  lettered();
  DWORD done;
  WriteConsoleOutputCharacterA(out(), "\xE2", 1, {0, 0}, &done);
  // Changing the code page affects later writes only: the same byte written before the change
  // keeps the letter it was given then.
  ASSERT_TRUE(SetConsoleOutputCP(1251));
  WriteConsoleOutputCharacterA(out(), "\xE2", 1, {1, 0}, &done);
  EXPECT_EQ(model::row(0, 0, 1), u"\u0442\u0432") << "te in 866, ve in 1251";
  EXPECT_FALSE(SetConsoleOutputCP(12345));
  // A refused code page leaves the previous one in force.
  EXPECT_EQ(GetConsoleOutputCP(), 1251u);
}

TEST(ConsoleRequests, HandlesThatAreNotAConsoleFail) {
  lettered();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD n;
  EXPECT_FALSE(GetConsoleScreenBufferInfo(GetStdHandle(STD_INPUT_HANDLE), &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The screen buffer's handle is no input handle, just as the input handle above has no screen
  // information.
  EXPECT_FALSE(GetNumberOfConsoleInputEvents(out(), &n));
  // A valid handle to something other than a console, so the failure below comes from the kind of
  // handle and not from a bad one.
  HANDLE file = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FillConsoleOutputCharacterA(file, ' ', 1, {0, 0}, &n));
  CloseHandle(file);
}

TEST(ConsoleRequests, WriteFileOnTheScreenBufferIsTheConsolesSequentialWrite) {
  struct Row {
    const char* what;
    COORD from;
    std::string bytes;
    const char16_t* rows[6];
    COORD cursor;
  };
  // Backspace moves without erasing: after "xy" three of them stop at column 0, and z replaces
  // only the x, leaving "zy" and the cursor at 1. A full last row scrolls as soon as its sixth
  // character is written, so the cursor waits at the start of a blank row.
  const Row cases[] = {
      {"characters at the cursor",
       {1, 0},
       "xy",
       {u"axyaaa", u"bbbbbb", u"cccccc", u"dddddd", u"eeeeee", u"ffffff"},
       {3, 0}},
      {"CR goes to column 0",
       {2, 1},
       "xy\rz",
       {u"aaaaaa", u"zbxybb", u"cccccc", u"dddddd", u"eeeeee", u"ffffff"},
       {1, 1}},
      {"LF goes to the start of the next row",
       {2, 1},
       "x\ny",
       {u"aaaaaa", u"bbxbbb", u"yccccc", u"dddddd", u"eeeeee", u"ffffff"},
       {1, 2}},
      {"BS goes back one column, never past the first",
       {0, 0},
       "\bxy\b\b\bz",
       {u"zyaaaa", u"bbbbbb", u"cccccc", u"dddddd", u"eeeeee", u"ffffff"},
       {1, 0}},
      {"BEL shows nothing",
       {0, 0},
       "x\ay",
       {u"xyaaaa", u"bbbbbb", u"cccccc", u"dddddd", u"eeeeee", u"ffffff"},
       {2, 0}},
      {"wraps at the right edge",
       {4, 0},
       "wxyz",
       {u"aaaawx", u"yzbbbb", u"cccccc", u"dddddd", u"eeeeee", u"ffffff"},
       {2, 1}},
      {"scrolls the buffer up at its bottom",
       {0, 5},
       "xy\nz",
       {u"bbbbbb", u"cccccc", u"dddddd", u"eeeeee", u"xyffff", u"z     "},
       {1, 5}},
      {"filling the last row scrolls at once",
       {0, 5},
       "123456",
       {u"bbbbbb", u"cccccc", u"dddddd", u"eeeeee", u"123456", u"      "},
       {0, 5}},
  };
  for (const Row& c : cases) {
    // Earlier rows overwrite or scroll the screen, so every case starts from a new one.
    lettered();
    SetConsoleCursorPosition(out(), c.from);
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(out(), c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &written, nullptr))
        << c.what;
    // Control characters count as written too: "x\ay" reports 3 bytes although it fills two cells.
    EXPECT_EQ(written, c.bytes.size()) << c.what;
    for (int y = 0; y < 6; ++y)
      EXPECT_EQ(model::row(y, 0, 5), c.rows[y]) << c.what << ", row " << y;
    EXPECT_EQ(posix_console::cursor().X, c.cursor.X) << c.what;
    EXPECT_EQ(posix_console::cursor().Y, c.cursor.Y) << c.what;
  }
}

TEST(ConsoleRequests, SequentialWriteTakesTheConsolesAttribute) {
  ASSERT_TRUE(posix_console::attach_model(
      {.width = 4, .height = 2, .window = {0, 0, 3, 1}, .attribute = 0x1E}));
  DWORD done;
  // Fills all eight cells with an attribute unlike the console's own, to tell written and new
  // cells from those merely moved.
  FillConsoleOutputAttribute(out(), 0x4F, 8, {0, 0}, &done);
  SetConsoleCursorPosition(out(), {0, 1});
  // The line feed on the bottom row scrolls, so "ab" ends up on row 0 beside two cells that keep
  // 0x4F, above a new blank row.
  ASSERT_TRUE(WriteFile(out(), "ab\n", 3, &done, nullptr));
  EXPECT_EQ(posix_console::cell(0, 0).Attributes, 0x1E) << "written";
  EXPECT_EQ(posix_console::cell(2, 0).Attributes, 0x4F) << "moved up unchanged";
  EXPECT_EQ(posix_console::cell(0, 1).Attributes, 0x1E) << "the blank row the scroll made";
  EXPECT_EQ(model::row(0, 0, 3), u"ab  ");
}

}  // namespace
