// Text streams over a recording device and over fixture input: buffering, widths, modes and
// their result codes, and the reading of tokens and line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/system_state.h"
#include "textio/textrec.h"

namespace {

using namespace product;

// Every TRANSFERPROC call of the recording device, as the bytes it was handed.
std::vector<std::string> pieces;
// Raised by record_flush and by the FLUSHPROC that one test installs itself, so a plain transfer
// through record leaves it alone.
int flushes;

// Takes the first BUFFERPOS bytes as one piece, then sets BUFFERPOS to 0 to tell the stream that
// its buffer is free again. Without that reset the same bytes would be recorded a second time.
void record(TEXTREC& t) {
  pieces.emplace_back(reinterpret_cast<const char*>(t.BUFFER), t.BUFFERPOS);
  t.BUFFERPOS = 0;
}
// Serves as FLUSHPROC: it counts the call and still hands the bytes over through record, so a
// flush adds a piece too.
void record_flush(TEXTREC& t) {
  ++flushes;
  record(t);
}

// Input served from a list of refills; once they run out, every refill delivers nothing.
std::vector<std::string> refills;
size_t next_refill;
int refill_calls;

// Each chunk replaces the buffer's whole content, so it must fit into BUFFER. Once the list is
// used up, BUFFEREND and BUFFERPOS are both 0, which the reads take as the end of input; such a
// call still counts in refill_calls.
void serve(TEXTREC& t) {
  ++refill_calls;
  std::string chunk = next_refill < refills.size() ? refills[next_refill++] : "";
  std::copy(chunk.begin(), chunk.end(), t.BUFFER);
  t.BUFFEREND = static_cast<std::int32_t>(chunk.size());
  t.BUFFERPOS = 0;
}

// Gives each test an output stream that ends in record and an input stream fed by serve. The
// device functions are plain function pointers without a context, which is why their state lives
// in the namespace and has to be cleared here.
class Streams : public ::testing::Test {
 protected:
  TEXTREC out{}, in{};
  void SetUp() override {
    support::reset_system_state();
    pieces.clear();
    flushes = 0;
    refills.clear();
    next_refill = 0;
    refill_calls = 0;
    // ASSIGN comes first because it closes the stream and clears TRANSFERPROC; the mode and the
    // device functions set before it would be lost.
    ASSIGN(out, ShortString<0>{});
    out.MODE = MODE_OUTPUT;
    out.TRANSFERPROC = record;
    out.CLOSEPROC = [](TEXTREC&) {};
    ASSIGN(in, ShortString<0>{});
    in.MODE = MODE_INPUT;
    in.TRANSFERPROC = serve;
  }
  void TearDown() override { support::reset_system_state(); }
  // The bytes written to out that the device has not been handed yet.
  std::string waiting() const {
    return std::string(reinterpret_cast<const char*>(out.BUFFER), out.BUFFERPOS);
  }
};

TEST_F(Streams, AssignResetsTheRecord) {
  out.BUFFERPOS = 7;
  ASSIGN(out, ShortString<8>("data.txt"));
  EXPECT_EQ(out.MODE, MODE_CLOSED);
  EXPECT_EQ(out.HANDLE, UNUSEDHANDLE);
  EXPECT_EQ(out.BUFFERSIZE, 256);
  EXPECT_EQ(out.BUFFERPOS, 0);
  EXPECT_EQ(out.BUFFERPTR, out.BUFFER);
  EXPECT_EQ(out.OPENPROC, FILEOPENFUNC);
  EXPECT_EQ(out.TRANSFERPROC, nullptr);
  EXPECT_EQ(std::string(out.NAME), "data.txt");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.LINEBREAK.text()), 2), "\r\n");
}

TEST_F(Streams, FullBufferWaitsForTheNextByte) {
  // 255 bytes and one more make exactly 256, the buffer size; the transfer happens only when the
  // 257th byte needs room.
  ShortString<255> text;
  for (int i = 0; i < 255; ++i) text.push_back('a');
  WRITESTRING(0, out, text);
  WRITESTRING(0, out, ShortString<1>("b"));
  EXPECT_TRUE(pieces.empty()) << "exactly 256 bytes stay in the buffer";
  WRITESTRING(0, out, ShortString<1>("c"));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].size(), 256u);
  EXPECT_EQ(waiting(), "c");
  FLUSH(out);
  EXPECT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1], "c");
}

TEST_F(Streams, LongLineGoesOutIn256BytePieces) {
  out.FLUSHPROC = record_flush;
  ShortString<255> text;
  for (int i = 0; i < 200; ++i) text.push_back('x');
  WRITESTRING(0, out, text);
  WRITESTRING(400, out, text);  // 200 blanks, then the text again
  WRITELINEEND(out);
  // 200 + 400 + 2 bytes for the line end make 602: two full pieces of 256 and a last one of 90.
  // The full pieces go through TRANSFERPROC and only the line end calls FLUSHPROC, hence a single
  // flush.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 256u);
  EXPECT_EQ(pieces[1].size(), 256u);
  EXPECT_EQ(pieces[2].size(), 600u - 512u + 2u);
  EXPECT_EQ(pieces[2].substr(pieces[2].size() - 2), "\r\n");
  EXPECT_EQ(flushes, 1);
}

TEST_F(Streams, WidthsPadOnTheLeftAndNeverCut) {
  struct Case {
    const char* what;
    int width;
    const char* text;
    const char* written;
  } cases[] = {
      {"width 10 pads seven blanks", 10, "abc", "       abc"},
      {"width below the length", 2, "abc", "abc"},
      {"width zero", 0, "abc", "abc"},
      {"negative width", -5, "abc", "abc"},
      {"empty text, width zero", 0, "", ""},
      {"empty text, width three", 3, "", "   "},
  };
  for (const Case& c : cases) {
    // Drops the text of the previous row, so that waiting() shows this row's alone.
    out.BUFFERPOS = 0;
    WRITESTRING(c.width, out, ShortString<255>(c.text));
    EXPECT_EQ(waiting(), c.written) << c.what;
  }
}

TEST_F(Streams, NumbersAreWrittenWithTheirWidth) {
  // The five results stand side by side without separators: "0", "106", ten digits behind two
  // blanks, "6.0000", which outgrows its width of 4, and "3.14" behind six blanks.
  WRITEUNSIGNED(0, out, 0);
  WRITEUNSIGNED(0, out, 106);
  WRITEUNSIGNED(12, out, 4294967295u);
  WRITEREAL(1, 4, 4, out, 6.0L);
  WRITEREAL(1, 2, 10, out, 3.14159);
  EXPECT_EQ(waiting(), "0106  42949672956.0000      3.14");
}

TEST_F(Streams, WideRealFieldIsPaddedByTheStream) {
  // The number text holds 255 characters at most; the stream writes the rest of the blanks.
  WRITEREAL(1, 4, 300, out, 12.34L);
  // 300 characters exceed the buffer, so the field is split between the recorded pieces and the
  // bytes still waiting. The text "12.3400" has 7 characters, which leaves 293 blanks.
  std::string all;
  for (const std::string& p : pieces) all += p;
  EXPECT_EQ(all + waiting(), std::string(293, ' ') + "12.3400");
}

TEST_F(Streams, ModesGiveTheirResultCodes) {
  TEXTREC never{};  // all zeros, as before the standard streams are opened
  TEXTREC closed{};
  ASSIGN(closed, ShortString<0>{});
  struct Case {
    const char* what;
    void (*op)(TEXTREC&);
    TEXTREC* stream;
    std::uint16_t code;
  } cases[] = {
      {"write to input", [](TEXTREC& t) { WRITESTRING(0, t, ShortString<1>("a")); }, &in, 105},
      {"line end to input", WRITELINEEND, &in, 105},
      {"flush input", FLUSH, &in, 105},
      {"read from output", [](TEXTREC& t) { READREAL(t); }, &out, 104},
      {"read line end from output", READLINEEND, &out, 104},
      {"write to closed", [](TEXTREC& t) { WRITEUNSIGNED(0, t, 1); }, &closed, 103},
      {"read from closed", READLINEEND, &closed, 103},
      {"close closed", CLOSE, &closed, 103},
      {"flush never set up", FLUSH, &never, 103},
      {"open never assigned", [](TEXTREC& t) { OPENTEXT(t, MODE_OUTPUT); }, &never, 102},
  };
  for (const Case& c : cases) {
    // A code left by the previous row would stop this operation before it could set its own.
    INOUTRES = 0;
    c.op(*c.stream);
    EXPECT_EQ(INOUTRES, c.code) << c.what;
  }
}

TEST_F(Streams, PendingResultStopsEveryOperationButReadEnd) {
  INOUTRES = 101;
  WRITESTRING(0, out, ShortString<1>("a"));
  WRITEREAL(1, 4, 4, out, 1.0L);
  WRITELINEEND(out);
  FLUSH(out);
  CLOSE(out);
  EXPECT_EQ(waiting(), "");
  // CLOSE was skipped as well, otherwise the mode would be MODE_CLOSED.
  EXPECT_EQ(out.MODE, MODE_OUTPUT);
  refills = {"5\r\n"};
  EXPECT_EQ(READREAL(in), 0);
  // The 0 comes back without asking the device, although a number was ready to be read.
  EXPECT_EQ(refill_calls, 0);
  in.FLUSHPROC = [](TEXTREC&) { ++flushes; };
  // READEND reaches FLUSHPROC despite the pending code, and leaves that code as it was.
  READEND(in);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(INOUTRES, 101);
}

TEST_F(Streams, OpenTextClosesAndCallsTheOpenSlot) {
  out.BUFFERPOS = 0;
  WRITESTRING(0, out, ShortString<2>("hi"));
  out.OPENPROC = [](TEXTREC& t) { t.TRANSFERPROC = record; };
  OPENTEXT(out, MODE_OUTPUT);  // closes first: the waiting bytes go out
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], "hi");
  EXPECT_EQ(out.MODE, MODE_OUTPUT);

  // The open function reports failure only through INOUTRES; OPENTEXT has to notice the code and
  // undo the mode.
  out.OPENPROC = [](TEXTREC&) { INOUTRES = 2; };
  INOUTRES = 0;
  OPENTEXT(out, MODE_INPUT);
  EXPECT_EQ(out.MODE, MODE_CLOSED) << "a failed open leaves the stream closed";
}

// Reading: each row is the refills a device delivers and what the reads find in them.
struct ReadCase {
  const char* what;
  std::vector<std::string> refills;
  double first;
  std::uint16_t first_code;
  std::string left;      // the bytes still unread after the first read
  // 0 asks for an exact comparison.
  double tolerance = 0;  // relative, for a value no literal spells exactly
};

TEST_F(Streams, ReadRealFlows) {
  // 256 bytes, one more than a token may hold. They arrive as 200 and 56, so the cut is also shown
  // to count across refills: 255 ones form the number and the "2" stays unread.
  const std::string long_token = std::string(255, '1') + "2";
  const ReadCase cases[] = {
      {"number and blank", {"2 3\r\n"}, 2, 0, " 3\r\n"},
      {"blanks, tabs and empty lines first", {"\r\n", "\t \r\n", "  7\r\n"}, 7, 0, "\r\n"},
      {"control bytes count as blanks",
       {"\x01\x1f"
        "4\x02"
        "5"},
       4,
       0,
       "\x02"
       "5"},
      {"token runs on into the next refill", {"12", "34 "}, 1234, 0, " "},
      {"not a number", {"abc\r\n"}, 0, 106, "\r\n"},
      {"empty input", {}, 0, 106, ""},
      {"blanks then end of input", {"\r\n"}, 0, 0, ""},
      {"Ctrl-Z where a number starts",
       {"\x1a"
        "5\r\n"},
       0,
       106,
       "\x1a"
       "5\r\n"},
      {"blanks then Ctrl-Z",
       {" \x1a"
        "5"},
       0,
       106,
       "\x1a"
       "5"},
      {"Ctrl-Z ends a token",
       {"8\x1a"
        "9"},
       8,
       0,
       "\x1a"
       "9"},
      {"token cut after 255 bytes",
       {long_token.substr(0, 200), long_token.substr(200)},
       1.11111111111111111e254,
       0,
       "2",
       1e-15},
  };
  for (const ReadCase& c : cases) {
    // Starts each row with fresh streams and counters. It must run before the refills are set,
    // since it clears them.
    SetUp();
    refills = c.refills;
    const float80::Extended v = READREAL(in);
    if (c.tolerance == 0)
      EXPECT_EQ(static_cast<double>(v), c.first) << c.what;
    else
      EXPECT_NEAR(static_cast<double>(v) / c.first, 1.0, c.tolerance) << c.what;
    EXPECT_EQ(INOUTRES, c.first_code) << c.what;
    std::string left(reinterpret_cast<const char*>(in.BUFFER) + in.BUFFERPOS,
                     in.BUFFEREND - in.BUFFERPOS);
    EXPECT_EQ(left, c.left) << c.what;
    INOUTRES = 0;
  }
}

TEST_F(Streams, ReadLineEndForms) {
  struct Case {
    const char* what;
    std::vector<std::string> refills;
    std::string left;
    // A CR that is the buffer's last byte costs a second call, because only the next refill shows
    // whether an LF belongs to it. "ab" also takes two: the second delivers nothing and so ends
    // the input.
    int calls;  // refills asked for
  } cases[] = {
      {"LF", {"ab\ncd"}, "cd", 1},
      {"CR LF", {"ab\r\ncd"}, "cd", 1},
      {"lone CR leaves the next byte", {"ab\rcd"}, "cd", 1},
      {"CR at the end of the buffer refills", {"ab\r", "\ncd"}, "cd", 2},
      {"CR at the end, then another line", {"ab\r", "xy"}, "xy", 2},
      {"Ctrl-Z stays unread", {"ab\x1a\n"}, "\x1a\n", 1},
      {"end of input", {"ab"}, "", 2},
      {"nothing left waits for a whole line", {"line\r\n"}, "", 1},
  };
  for (const Case& c : cases) {
    SetUp();
    refills = c.refills;
    READLINEEND(in);
    std::string left(reinterpret_cast<const char*>(in.BUFFER) + in.BUFFERPOS,
                     in.BUFFEREND - in.BUFFERPOS);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(refill_calls, c.calls) << c.what;
    EXPECT_EQ(INOUTRES, 0) << c.what;
  }
}

TEST_F(Streams, DialogueInputFlows) {
  // Both numbers on one line: the second read takes 3 without a refill; one more line closes.
  refills = {"2 3\r\n", "\r\n"};
  // Stops at the blank and leaves " 3\r\n" in the buffer for the next read.
  EXPECT_EQ(READREAL(in), 2);
  EXPECT_EQ(READREAL(in), 3);
  EXPECT_EQ(refill_calls, 1);
  READLINEEND(in);
  EXPECT_EQ(refill_calls, 1);
  // The previous call used up the first line, so this one has to ask for the second refill.
  READLINEEND(in);
  EXPECT_EQ(refill_calls, 2);

  // Each on its own line: the LF after 2 uses the buffer up and the next line is read at once.
  SetUp();
  refills = {"2\r\n", "3\r\n", "\r\n"};
  EXPECT_EQ(READREAL(in), 2);
  // Skips the CR LF left behind the 2 as blanks, finds the buffer empty and asks for the next
  // line.
  EXPECT_EQ(READREAL(in), 3);
  EXPECT_EQ(refill_calls, 2);
  READLINEEND(in);
  READLINEEND(in);
  EXPECT_EQ(refill_calls, 3);
  EXPECT_EQ(INOUTRES, 0);
}

}  // namespace
