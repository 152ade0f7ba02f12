// The terminal's character set: the locale's CODESET name to a set, and the built-in tables
// against the C library's own conversion (iconv, loaded here by the dynamically linked test) for
// every byte and every character.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <string>

#include "platform/posix/terminal/encoding.h"

namespace {

// Bytes below 0x80 are not compared with iconv at all. 0xA0 is the first value after the C1
// controls (0x80 to 0x9F), so as a character it is where the comparison of encodings begins.
constexpr unsigned FIRST_UPPER = 0x80, LAST_BYTE = 0xFF, FIRST_PRINTABLE_UPPER = 0xA0;
constexpr unsigned FIRST_SURROGATE = 0xD800, LAST_SURROGATE = 0xDFFF, LAST_WCHAR = 0xFFFF;
constexpr unsigned SPACE = 0x20, DEL = 0x7F;
// Zero can double as the mark for a missing conversion because the loops that call converted start
// at 0x80 and 0xA0, so neither byte 0 nor U+0000 is ever put in.
constexpr unsigned NONE = 0;

// The set's name, "UTF-8", or "ASCII" for ASCII alone.
std::string set_name(TerminalEncoding e) {
  // The utf8 flag wins over the charset pointer, which may be null: without the flag, a null
  // pointer is what stands for ASCII.
  if (e.utf8) return "UTF-8";
  return e.charset ? e.charset->names[0] : "ASCII";
}

TEST(TerminalEncoding, ByTheLocalesCodesetName) {
  struct Case {
    const char* codeset;
    const char* set;
  };
  // Spellings that differ in case, hyphens or underscores must reach the same set. The last five
  // rows must end in ASCII: names cut short, such as KOI8 or ISO-8859, must not match a longer
  // name that begins the same way.
  const Case cases[] = {
      {"UTF-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"KOI8-R", "KOI8-R"},
      {"koi8r", "KOI8-R"},
      {"KOI8-U", "KOI8-U"},
      {"ISO-8859-5", "ISO-8859-5"},
      {"iso8859-5", "ISO-8859-5"},
      {"ISO_8859-1", "ISO-8859-1"},
      {"ISO-8859-15", "ISO-8859-15"},
      {"CP1251", "CP1251"},
      {"WINDOWS-1251", "CP1251"},
      {"IBM866", "IBM866"},
      {"cp866", "IBM866"},
      {"ANSI_X3.4-1968", "ASCII"},
      {"KOI8", "ASCII"},
      {"ISO-8859", "ASCII"},
      {"UTF-16", "ASCII"},
      {"", "ASCII"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(set_name(encoding_of_codeset(c.codeset)), c.set) << c.codeset;
}

TEST(TerminalEncoding, ByTheLocaleOfTheEnvironment) {
  struct Case {
    const char* locale;
    const char* set;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "UTF-8"},           {"ru_RU.KOI8-R", "KOI8-R"},
      {"uk_UA.KOI8-U", "KOI8-U"},         {"ru_RU.ISO-8859-5", "ISO-8859-5"},
      {"en_US.ISO-8859-1", "ISO-8859-1"}, {"ru_RU.CP1251", "CP1251"},
      {"ru_RU.IBM866", "IBM866"},         {"C", "ASCII"},
  };
  for (const Case& c : cases) {
    // LC_ALL takes precedence over LC_CTYPE and LANG, so the result does not depend on the locale
    // the test was started in.
    ASSERT_EQ(setenv("LC_ALL", c.locale, 1), 0);
    EXPECT_EQ(set_name(locale_encoding()), c.set)
        << c.locale << " (tools/setup.sh makes the locales the tests use)";
  }
  unsetenv("LC_ALL");
}

// One conversion through iconv: the single unit that in (bytes) stands for, or NONE.
template <typename From, typename To>
To converted(iconv_t cd, From in) {
  // Puts the descriptor back into its initial state, since one descriptor serves a whole loop and
  // an earlier failed conversion must not affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in_at = reinterpret_cast<char*>(&in);
  std::size_t in_left = sizeof in;
  // Room for two units lets a result longer than one be told apart by the space left: for wchar_t
  // of 4 bytes, 8 bytes shrink to 4 after exactly one character.
  To out[2];
  char* out_at = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof out;
  // iconv gives -1 for an error and a positive count for conversions that cannot be reversed. Both
  // are refused, so an approximate substitute counts as no conversion.
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) != 0) return NONE;
  // A call without input writes out whatever the converter still holds back; without it a
  // character kept waiting for a possible successor would look like no output.
  if (iconv(cd, nullptr, nullptr, &out_at, &out_left) != 0) return NONE;
  return out_left == sizeof out - sizeof(To) ? out[0] : NONE;
}

class EachCharset : public ::testing::Test {
 protected:
  // An empty list of sets would let every loop below pass without a check, so the count is tested
  // first. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_GT(CHARSET_COUNT, 0u);
    for (std::size_t i = 0; i < CHARSET_COUNT; ++i) {
      const char* name = CHARSETS[i].names[0];
      ASSERT_EQ(set_name(encoding_of_codeset(name)), name) << "a set found by its own name";
    }
  }

  // The caller closes the descriptor. The check is not a fatal one because ASSERT macros can only
  // be used in functions that return void.
  static iconv_t open(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    return cd;
  }
};

TEST_F(EachCharset, AByteIsTheCharacterIconvGivesOrAQuestionMark) {
  for (std::size_t i = 0; i < CHARSET_COUNT; ++i) {
    const TerminalEncoding e = {.utf8 = false, .charset = &CHARSETS[i]};
    const iconv_t cd = open("WCHAR_T", e.charset->names[0]);
    for (unsigned b = FIRST_UPPER; b <= LAST_BYTE; ++b) {
      const unsigned ch = converted<unsigned char, wchar_t>(cd, static_cast<unsigned char>(b));
      // A cell holds 16 bits, so a character above 0xFFFF is expected as a question mark, like a
      // byte without a character. C1 controls are expected just as iconv gives them.
      const unsigned expected = ch == NONE || ch > LAST_WCHAR ? '?' : ch;
      ASSERT_EQ(decode_terminal_byte(e, static_cast<BYTE>(b)), expected)
          << e.charset->names[0] << " byte " << std::hex << b;
    }
    iconv_close(cd);
  }
}

TEST_F(EachCharset, ACharacterIsTheByteIconvGivesOrAQuestionMark) {
  for (std::size_t i = 0; i < CHARSET_COUNT; ++i) {
    const TerminalEncoding e = {.utf8 = false, .charset = &CHARSETS[i]};
    const iconv_t cd = open(e.charset->names[0], "WCHAR_T");
    for (unsigned ch = FIRST_PRINTABLE_UPPER; ch <= LAST_WCHAR; ++ch) {
      // Surrogates are halves of a UTF-16 pair and no characters by themselves, so iconv has no
      // answer to compare with.
      if (ch >= FIRST_SURROGATE && ch <= LAST_SURROGATE) continue;
      const unsigned byte = converted<wchar_t, unsigned char>(cd, static_cast<wchar_t>(ch));
      char out[MAX_CHARACTER_BYTES];
      ASSERT_EQ(encode_cell(e, static_cast<WCHAR>(ch), out), 1u);
      ASSERT_EQ(static_cast<unsigned char>(out[0]), byte == NONE ? '?' : byte)
          << e.charset->names[0] << " U+" << std::hex << ch;
    }
    iconv_close(cd);
  }
}

// A terminal acts on C0 and C1 controls and DEL; the set's printable characters it shows.
TEST_F(EachCharset, NoCharacterBecomesAByteTheTerminalWouldActOn) {
  for (std::size_t i = 0; i < CHARSET_COUNT; ++i) {
    const TerminalEncoding e = {.utf8 = false, .charset = &CHARSETS[i]};
    // Unlike the comparison with iconv, this loop takes in the controls and the surrogates too:
    // whatever value a cell holds must come out as a harmless byte.
    for (unsigned ch = 0; ch <= LAST_WCHAR; ++ch) {
      char out[MAX_CHARACTER_BYTES];
      encode_cell(e, static_cast<WCHAR>(ch), out);
      const auto byte = static_cast<unsigned char>(out[0]);
      // The byte's value alone cannot settle it from 0x80 up: 0x90 is a printable shade in KOI8-R
      // but a control in ISO-8859-5. Decoding it again tells what the terminal would make of it.
      const unsigned shown = decode_terminal_byte(e, byte);
      ASSERT_TRUE(byte >= SPACE && byte != DEL) << e.charset->names[0] << " U+" << std::hex << ch;
      if (byte >= FIRST_UPPER) {
        ASSERT_GE(shown, FIRST_PRINTABLE_UPPER) << e.charset->names[0] << " U+" << std::hex << ch;
      }
    }
  }
}

}  // namespace
