// realtext: answers number-text requests read from standard input, one line for each line.
//   str HEX20 WIDTH DECIMALS TYPE  ->  the text STR_REAL gives (capacity 255)
//   val HEXBYTES                   ->  HEX20 POSITION
// Either answers "fault N" instead when the conversion faults (205 overflow, 200 division by
// zero, 207 invalid: an unnormal given to str).
// HEX20 is the sign-and-exponent word then the significand, in 20 hex digits; HEXBYTES is the
// token's bytes, two hex digits each, or "-" for the empty token. Everything is computed under
// the system's control word, with its exceptions masked so that a fault shows as a flag.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "float80/float80.h"
#include "lifecycle/lifecycle.h"
#include "realtext/real_text.h"

namespace {

using namespace product;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Splits line into at most max_words words separated by blanks; returns the number found, or
// max_words + 1 when there are more.
int split(char* line, char** words, int max_words) {
  int n = 0;
  for (char* p = std::strtok(line, " \t\r\n"); p; p = std::strtok(nullptr, " \t\r\n")) {
    if (n == max_words) return n + 1;
    words[n++] = p;
  }
  return n;
}

bool parse_extended(const char* hex, float80::Extended& value) {
  if (std::strlen(hex) != 20) return false;
  float80::Stored image;
  for (int i = 0; i < 10; ++i) {
    int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    image[9 - i] = static_cast<std::uint8_t>(hi * 16 + lo);  // most significant byte first
  }
  value = float80::from_stored(image);
  return true;
}

void print_extended(float80::Extended value) {
  static const char digits[] = "0123456789ABCDEF";
  const float80::Stored image = float80::stored(value);
  char hex[20];
  for (int i = 0; i < 10; ++i) {
    hex[2 * i] = digits[image[9 - i] >> 4];
    hex[2 * i + 1] = digits[image[9 - i] & 15];
  }
  std::fwrite(hex, 1, sizeof hex, stdout);
}

bool parse_int32(const char* text, std::int32_t& out) {
  char* end;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || end == text || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// The run-time error of the first exception that would have trapped: in the conversion an
// invalid operation needs an infinity that an overflow or a division by zero made first.
const char* fault_of(std::uint16_t status) {
  if (status & float80::EXC_OVERFLOW) return "fault 205";
  if (status & float80::EXC_ZERO_DIVIDE) return "fault 200";
  if (status & float80::EXC_INVALID) return "fault 207";
  return nullptr;
}

const char* answer_str(char** words, int n) {
  float80::Extended value;
  std::int32_t width, decimals, type;
  if (n != 5) return "str takes HEX20 WIDTH DECIMALS TYPE";
  if (!parse_extended(words[1], value)) return "HEX20 must be 20 hex digits";
  if (!parse_int32(words[2], width) || !parse_int32(words[3], decimals))
    return "WIDTH and DECIMALS must be 32-bit integers";
  if (!parse_int32(words[4], type) || type < 0 || type >= REALTYPE_COUNT)
    return "TYPE must be 0 to 5";
  ShortString<255> text;
  float80::clear_exceptions();
  STR_REAL(width, decimals, value, type, text);
  if (const char* fault = fault_of(float80::status_word())) {
    float80::clear_exceptions();
    std::puts(fault);
    return nullptr;
  }
  std::fwrite(text.text(), 1, static_cast<std::size_t>(text.length()), stdout);
  std::putchar('\n');
  return nullptr;
}

const char* answer_val(char** words, int n) {
  if (n != 2) return "val takes HEXBYTES";
  ShortString<255> token;
  const char* hex = words[1];
  if (std::strcmp(hex, "-") != 0) {
    std::size_t len = std::strlen(hex);
    if (len % 2 != 0) return "HEXBYTES must have an even number of hex digits";
    if (len / 2 > 255) return "a token has at most 255 bytes";
    for (std::size_t i = 0; i < len; i += 2) {
      int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
      if (hi < 0 || lo < 0) return "HEXBYTES must be hex digits";
      token.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
  }
  std::int32_t position;
  float80::clear_exceptions();
  float80::Extended value = VAL_REAL(token, position);
  if (const char* fault = fault_of(float80::status_word())) {
    float80::clear_exceptions();
    std::puts(fault);
    return nullptr;
  }
  print_extended(value);
  std::printf(" %d\n", position);
  return nullptr;
}

// What next_line found.
enum class Line { request, too_long, holds_nul, end };

// Reads one line, without its line end, into line; a line that does not fit, or that holds a
// NUL byte, is read to its end all the same, so that every line gets exactly one answer.
template <std::size_t N>
Line next_line(char (&line)[N]) {
  std::size_t n = 0;
  bool too_long = false, holds_nul = false;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') {
    holds_nul = holds_nul || c == '\0';
    if (n + 1 < N)
      line[n++] = static_cast<char>(c);
    else
      too_long = true;
  }
  line[n] = '\0';
  if (c == EOF && n == 0 && !too_long) return Line::end;
  if (too_long) return Line::too_long;
  return holds_nul ? Line::holds_nul : Line::request;
}

const char* answer(char* line) {
  char* words[6];
  int n = split(line, words, 5);
  if (n == 0) return "empty line";
  if (std::strcmp(words[0], "str") == 0) return answer_str(words, n);
  if (std::strcmp(words[0], "val") == 0) return answer_val(words, n);
  return "unknown request; use str or val";
}

}  // namespace

int main() {
  float80::set_control_word(product::DEFAULT8087CW | float80::EXCEPTION_MASKS);
  static char line[4096];
  for (Line kind; (kind = next_line(line)) != Line::end;) {
    const char* error = kind == Line::too_long    ? "line too long"
                        : kind == Line::holds_nul ? "a line must not hold a NUL byte"
                                                  : answer(line);
    if (error) std::printf("error %s\n", error);
  }
  return 0;
}
