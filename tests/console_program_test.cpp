// The whole dialogue on the console model: typed keys in, the window's cells out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/dialogue_texts.h"
#include "support/model_program.h"
#include "support/report.h"
#include "support/symbols.h"

// Every heap allocation of the test process is counted, so a run can tell whether the
// program allocated.
namespace {

using namespace product;
// The count only goes up: deleting does not lower it and nothing resets it, so a run has to
// compare two readings. Being a plain zero-initialized global, it is ready before the first
// dynamic initializer allocates.
std::size_t allocations;
}  // namespace
// malloc(0) may return null, which would look like a failure here, so an empty request asks for
// one byte.
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both forms hand back memory that came from malloc above, so the pair must stay in step with
// operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace model;
using texts::PROMPT1_SHOWN, texts::PROMPT2_SHOWN, texts::RESULT_SHOWN;

// The comma expression installs the counter as a side effect of initializing this flag, before any
// test starts.
const bool counting = (
    allocation_count = [] { return allocations; }, true);

const posix_console::Settings kScreen = {.width = 80, .height = 25, .window = {0, 0, 79, 24}};

// An empty string stands for Enter alone. Each key gives a press and a release event, which the
// tests of pending events rely on.
std::vector<INPUT_RECORD> typed(std::initializer_list<const char*> lines) {
  std::vector<INPUT_RECORD> events;
  for (const char* line : lines) {
    type(events, line);
    press(events, ENTER);
  }
  return events;
}

TEST(DialogueOnConsole, EachNumberOnItsOwnLine) {
  Outcome r = run_dialogue(kScreen, typed({"2", "3", ""}));
  EXPECT_EQ(r.exit_code, 0);
  const std::u16string expected[] = {
      PROMPT1_SHOWN, u"2", PROMPT2_SHOWN, u"3", RESULT_SHOWN + u"6.0000", u""};
  for (int y = 0; y < 6; ++y) EXPECT_EQ(r.text_of(y), expected[y]) << "line " << y + 1;
  EXPECT_EQ(r.cursor.X, 0);
  EXPECT_EQ(r.cursor.Y, 6) << "the closing Enter is echoed as a line end";
  EXPECT_EQ(r.output_codepage, 866u);
  // Without these two checks a count of zero could merely mean that the counter was not connected.
  ASSERT_TRUE(counting);
  ASSERT_GT(allocation_count(), 0u) << "the counter sees the test process's own allocations";
  EXPECT_EQ(r.allocations, 0u) << "nothing on the dialogue's path allocates";
}

// The second number comes from the rest of the first line, so no echoed line separates the second
// prompt from the result, which moves up to row 3.
TEST(DialogueOnConsole, BothNumbersOnOneLineThenWaitsForEnter) {
  Outcome r = run_dialogue(kScreen, typed({"2 3"}));
  EXPECT_EQ(r.exit_code, WAITING) << "one more Enter is needed after the result";
  const std::u16string expected[] = {PROMPT1_SHOWN, u"2 3", PROMPT2_SHOWN, RESULT_SHOWN + u"6.0000",
                                     u""};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(r.text_of(y), expected[y]) << "line " << y + 1;
  EXPECT_EQ(r.cursor.Y, 4);
  EXPECT_EQ(r.output_codepage, 1251u) << "the editor switched the page while it waits";

  Outcome done = run_dialogue(kScreen, typed({"2 3", ""}));
  EXPECT_EQ(done.exit_code, 0);
}

TEST(DialogueOnConsole, TextAfterTheSecondNumberIsDiscarded) {
  Outcome r = run_dialogue(kScreen, typed({"1.5 -2 rest", ""}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.text_of(3), RESULT_SHOWN + u"-3.0000");
}

// Widens character by character, which is right for ASCII only.
std::u16string widened(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// The digits of a report's address.
constexpr std::size_t DIGITS = 2 * sizeof(void*);

// The routine of this test program whose text holds the address printed in a report row.
std::string routine(const std::u16string& row) {
  static const symbols::Table table = symbols::Table::of_this_program();
  // The row must have at least DIGITS characters, or the start iterator would lie before the row.
  // Callers check the length first where they can stop.
  const std::string digits(row.end() - DIGITS, row.end());
  return table.routine_at(std::stoull(digits, nullptr, 16));
}

const char kMain[] = "product::main()";
const char kReadReal[] = "product::READREAL(product::TEXTREC&)";
const char kStartUp[] = "product::EXE_ENTRY(product::ENTRYINFORMATION const&)";

// From row first on: the report of error, the address twice, the return from main, an empty
// line. The address lies in the routine where.
void expect_report(const Outcome& r, int first, const char* error, const char* where) {
  const std::u16string head = r.text_of(first);
  // "Runtime error " is 14 characters and " at $" is 5, so with 8-byte pointers and "106" the row
  // has 14 + 3 + 5 + 16 = 38. A failed ASSERT leaves this helper but not the calling test.
  ASSERT_EQ(head.size(), 14 + std::strlen(error) + 5 + DIGITS) << "row " << first;
  EXPECT_EQ(head.substr(0, head.size() - DIGITS),
            widened("Runtime error ") + widened(error) + u" at $");
  const std::u16string address = head.substr(head.size() - DIGITS);
  EXPECT_EQ(r.text_of(first + 1), u"  $" + address);
  EXPECT_EQ(routine(address), where);
  // A routine with its own frame adds a row for its return into main. The increment shifts the
  // later rows too: with first = 3, main is read from row 5, the start-up routine from row 6 and
  // the empty line from row 7.
  if (report::READREAL_HAS_A_FRAME && std::string(where) == kReadReal) {
    EXPECT_EQ(routine(r.text_of(++first + 1)), kMain);
  }
  const std::u16string back = r.text_of(first + 2);
  ASSERT_EQ(back.size(), 3 + DIGITS);
  EXPECT_EQ(back.substr(0, 3), u"  $");
  EXPECT_EQ(routine(back), kStartUp);
  EXPECT_EQ(r.text_of(first + 3), u"");
}

TEST(DialogueOnConsole, LettersEndWith106BeforeTheSecondPrompt) {
  Outcome r = run_dialogue(kScreen, typed({"abc"}));
  EXPECT_EQ(r.exit_code, 106);
  EXPECT_EQ(r.text_of(1), u"abc");
  expect_report(r, 2, "106", kMain);
  EXPECT_EQ(r.text_of(6), u"");
  EXPECT_EQ(r.cursor.X, 0);
  EXPECT_EQ(r.cursor.Y, 6) << "after the report's empty line";
}

// 1e400 is past the largest double, about 1.8e308, yet the failure surfaces only after the second
// prompt.
TEST(DialogueOnConsole, FirstNumberBeyondTheDoubleRangeShowsTheSecondPromptThenTheReport) {
  Outcome r = run_dialogue(kScreen, typed({"1e400", "2"}));
  EXPECT_EQ(r.exit_code, 205);
  EXPECT_EQ(r.text_of(2), PROMPT2_SHOWN);
  expect_report(r, 3, "205", kReadReal);
  // One release of Enter, then two events each for "2" and its Enter.
  EXPECT_EQ(r.pending_events, 5u) << "the release of Enter and the second line stay unread";
}

// Each factor fits a double, but the product, 1e400, does not.
TEST(DialogueOnConsole, ProductBeyondTheDoubleRangeShowsTheLabelAfterTheReport) {
  Outcome r = run_dialogue(kScreen, typed({"1e200", "1e200", ""}));
  EXPECT_EQ(r.exit_code, 205);
  EXPECT_EQ(r.text_of(3), u"1e200");
  expect_report(r, 4, "205", kMain);
  // Blanks at a row's end are not part of text_of, so the label with no number after it is
  // compared without its last character.
  EXPECT_EQ(r.text_of(8), RESULT_SHOWN.substr(0, RESULT_SHOWN.size() - 1))
      << "written by the final flush";
  EXPECT_EQ(r.pending_events, 3u) << "the release of Enter and the closing line stay unread";
}

TEST(DialogueOnConsole, ClearsOnlyTheWindowOfALargerBuffer) {
  posix_console::Settings s = {
      .width = 80, .height = 300, .window = {0, 100, 79, 124}, .attribute = 0x1E};
  // The marks are laid before the program runs, so rows 99 and 125 reveal any clearing beyond
  // window rows 100 to 124.
  Outcome r = run_dialogue(s, typed({"2", "3", ""}), [] {
    DWORD done;
    FillConsoleOutputCharacterA(GetStdHandle(STD_OUTPUT_HANDLE), '#', 80 * 300, {0, 0}, &done);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.text_of(99), std::u16string(80, u'#'));
  EXPECT_EQ(r.text_of(100), PROMPT1_SHOWN);
  EXPECT_EQ(r.cells[100 * 80].Attributes, 0x1E);
  EXPECT_EQ(r.text_of(104), RESULT_SHOWN + u"6.0000");
  EXPECT_EQ(r.text_of(110), u"");
  EXPECT_EQ(r.text_of(125), std::u16string(80, u'#'));
}

// On a tall screen this dialogue leaves the cursor on row 6. Here the last row is 3, so three
// scrolls bring the echoed "3" from row 3 to row 0.
TEST(DialogueOnConsole, ScrollsAtTheBottomOfTheWindow) {
  posix_console::Settings s = {.width = 40, .height = 4, .window = {0, 0, 39, 3}};
  Outcome r = run_dialogue(s, typed({"2", "3", ""}));
  EXPECT_EQ(r.exit_code, 0);
  const std::u16string expected[] = {u"3", RESULT_SHOWN + u"6.0000", u"", u""};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(r.text_of(y), expected[y]) << "line " << y + 1;
  EXPECT_EQ(r.cursor.Y, 3);
}

}  // namespace
