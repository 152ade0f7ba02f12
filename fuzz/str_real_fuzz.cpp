// STR_REAL on every class of 80-bit pattern with any width, decimals and real type: the length
// bound, blanks that give way to the number, the same text every time, the shape of the text, and
// for the dialogue's settings a read-back within the rounding of four decimals and 15 digits.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/check.h"
#include "fuzz/fpu.h"
#include "realtext/real_text.h"

namespace {

using product::ShortString;

// Reads the bytes of the input in order; missing bytes are zeros.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  template <typename T>
  T take() {
    std::uint8_t b[sizeof(T)];
    for (auto& x : b) x = next();
    T v;
    std::memcpy(&v, b, sizeof v);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

enum Pattern {
  RAW,
  NORMAL,
  SUBNORMAL,
  PSEUDO_DENORMAL,
  UNNORMAL,
  INFINITY_,
  NAN_,
  PSEUDO_SPECIAL,
  DOUBLE,
  PATTERNS
};

constexpr std::uint64_t INTEGER_BIT = 1ull << 63;
constexpr std::uint16_t EXPONENT_MASK = 0x7FFF, SIGN_BIT = 0x8000;

struct Image {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

long double value_of(Image image) {
  std::uint8_t b[10];
  std::memcpy(b, &image.significand, 8);
  std::memcpy(b + 8, &image.sign_exponent, 2);
  long double v = 0;
  std::memcpy(&v, b, 10);
  return v;
}

// A pattern of the chosen class, the free bits taken from the input.
Image pattern(Pattern p, Bytes& in) {
  Image i{in.take<std::uint64_t>(), in.take<std::uint16_t>()};
  const std::uint16_t sign = i.sign_exponent & SIGN_BIT;
  std::uint16_t exponent = i.sign_exponent & EXPONENT_MASK;
  auto ordinary = [&] { return static_cast<std::uint16_t>(exponent % (EXPONENT_MASK - 1) + 1); };
  switch (p) {
    case NORMAL: i.significand |= INTEGER_BIT, exponent = ordinary(); break;
    case SUBNORMAL: i.significand &= ~INTEGER_BIT, exponent = 0; break;
    case PSEUDO_DENORMAL: i.significand |= INTEGER_BIT, exponent = 0; break;
    case UNNORMAL: i.significand &= ~INTEGER_BIT, exponent = ordinary(); break;
    case INFINITY_: i.significand = INTEGER_BIT, exponent = EXPONENT_MASK; break;
    case NAN_: i.significand |= INTEGER_BIT | 1, exponent = EXPONENT_MASK; break;
    case PSEUDO_SPECIAL: i.significand &= ~INTEGER_BIT, exponent = EXPONENT_MASK; break;
    default: break;
  }
  i.sign_exponent = static_cast<std::uint16_t>(sign | exponent);
  return i;
}

struct Settings {
  std::int32_t width, decimals;
  int realtype;
};

// Widths and decimals in their ranges most of the time, anything at all now and then.
std::int32_t setting(Bytes& in, int low, int high) {
  const std::uint8_t mode = in.next();
  const std::int32_t raw = in.take<std::int32_t>();
  if (mode % 8 == 0) return raw;
  if (mode % 8 == 1) return product::WIDTH_MAXLENGTH;
  const std::int64_t span = high - low + 1;
  return static_cast<std::int32_t>(low + (static_cast<std::int64_t>(raw) % span + span) % span);
}

std::string str_real(long double v, const Settings& s) {
  ShortString<255> text;
  product::STR_REAL(s.width, s.decimals, v, s.realtype, text);
  return std::string(reinterpret_cast<const char*>(text.text()), text.length());
}

std::size_t blanks_in_front(const std::string& t) {
  const std::size_t n = t.find_first_not_of(' ');
  return n == std::string::npos ? t.size() : n;
}

bool digits(const std::string& t, std::size_t& at) {
  const std::size_t start = at;
  while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
  return at > start;
}

// With the blanks in front taken off: -?d+(.d+)? in the fixed form, -?d.d+E[+-]d+ in the exponent
// form.
bool well_formed(const std::string& core, bool negative) {
  std::size_t at = 0;
  if (negative != (!core.empty() && core[0] == '-')) return false;
  if (negative) ++at;
  if (!digits(core, at)) return false;
  if (at == core.size()) return true;
  if (core[at] != '.' || !digits(core, ++at)) return false;
  if (at == core.size()) return true;
  if (core[at] != 'E' || ++at >= core.size() || (core[at] != '+' && core[at] != '-')) return false;
  return digits(core, ++at) && at == core.size();
}

constexpr int MAXLENGTH[product::REALTYPE_COUNT] = {16, 22, 25, 23, 25, 25};

void check_text(long double v, Image image, Pattern p, const Settings& s) {
  const std::string text = str_real(v, s);
  FUZZ_CHECK(str_real(v, s) == text, "the same call gives the same text");
  FUZZ_CHECK(!text.empty() && text.size() <= 255, "length %zu", text.size());
  const std::int32_t width = s.width == product::WIDTH_MAXLENGTH ? MAXLENGTH[s.realtype] : s.width;
  const std::size_t field = static_cast<std::size_t>(width < 255 ? (width < 0 ? 0 : width) : 255);
  FUZZ_CHECK(text.size() >= field, "length %zu below the field %zu", text.size(), field);

  // The width adds blanks only; in the exponent form it also sets the digits below the maximum
  // length, so the text without blanks is compared with a width of no effect on the digits.
  const std::int32_t neutral = s.decimals >= 0 ? 0 : MAXLENGTH[s.realtype];
  if (s.decimals >= 0 || width >= neutral) {
    const std::string bare = str_real(v, {neutral, s.decimals, s.realtype});
    const std::size_t pad = field > bare.size() ? field - bare.size() : 0;
    FUZZ_CHECK(text == std::string(pad, ' ') + bare, "width %d: \"%s\", bare \"%s\"", s.width,
               text.c_str(), bare.c_str());
  }

  const bool negative = (image.sign_exponent & SIGN_BIT) != 0;
  const std::string core = text.substr(blanks_in_front(text));
  if ((image.sign_exponent & EXPONENT_MASK) == EXPONENT_MASK) {
    const bool infinite = (image.significand << 1) == 0;
    FUZZ_CHECK(core == (infinite ? (negative ? "-Inf" : "+Inf") : "Nan"), "special \"%s\"",
               core.c_str());
    return;
  }
  if (p == UNNORMAL ||
      (p == RAW && !(image.significand & INTEGER_BIT) && (image.sign_exponent & EXPONENT_MASK)))
    return;  // no value the x87 computes with: only the bounds hold
  FUZZ_CHECK(well_formed(core, negative), "shape of \"%s\"", core.c_str());
}

// The dialogue's settings on a double: the text reads back to within half a unit of the fourth
// decimal, or of the 15th significant digit, plus the correction's nudge.
void check_read_back(double d) {
  if (!std::isfinite(d)) return;
  const std::string text = str_real(d, {4, 4, product::REALTYPE_DOUBLE});
  ShortString<255> token;
  const std::string core = text.substr(blanks_in_front(text));
  token.assign(core.data(), core.size());
  std::int32_t position;
  const long double back = static_cast<long double>(product::VAL_REAL(token, position));
  FUZZ_CHECK(position == 0, "\"%s\" reads back", text.c_str());
  const long double error = std::fabs(back - static_cast<long double>(d));
  const long double bound =
      0.5e-4L * (1 + 1e-9L) + 5.3e-15L * std::fabs(static_cast<long double>(d));
  FUZZ_CHECK(error <= bound, "%a shows as \"%s\", off by %Lg", d, text.c_str(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::hold_input(data, size);
  fuzz::enter_system_precision();
  Bytes in(data, size);
  const auto p = static_cast<Pattern>(in.next() % PATTERNS);
  if (p == DOUBLE) {
    check_read_back(in.take<double>());
    return 0;
  }
  const Image image = pattern(p, in);
  Settings s;
  s.width = setting(in, -40, 300);
  s.decimals = setting(in, -5, 40);
  s.realtype = in.next() % product::REALTYPE_COUNT;
  check_text(value_of(image), image, p, s);
  fuzz::enter_system_precision();  // what the unusual operands raised is of no interest here
  return 0;
}
