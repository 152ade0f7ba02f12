// A small model of a whole dialogue over a pipe, from the way the streams read alone: a number
// is what follows the blanks and line ends before it (every byte up to 32) up to the next such
// byte, a Ctrl+Z or its 255th byte; input that ends in those blanks gives 0; a line end is LF,
// CR LF or a lone CR; a used-up buffer is refilled at once. It gives the refills the input device
// makes, what is written and how the run ends. Numbers are converted by the system's own
// conversions, which have tests of their own.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "float80/float80.h"
#include "realtext/real_text.h"
#include "support/dialogue_texts.h"

namespace reading_model {

// What one read of the input device delivers: bytes, nothing (the end of the input for now), or
// a failure with the result code that the failed read leaves.
struct Refill {
  std::string bytes;
  std::uint16_t failure = 0;
};

struct Run {
  int exit_code = 0;
  std::string output;     // every byte written, in order
  int refills = 0;        // read calls of the input device
  bool overflow = false;  // the run ends in error 205 at this point (masked, it would go on)
};

namespace detail {

constexpr std::uint8_t CTRL_Z = 26, LF = 10, CR = 13, BLANK = 32;
constexpr std::size_t TOKEN_CAPACITY = 255;
constexpr std::uint16_t NOT_A_NUMBER = 106;

// The input as the stream sees it: the bytes of the last refill and the read position. Once the
// planned refills are used, every further one delivers nothing.
class Input {
 public:
  explicit Input(const std::vector<Refill>& plan) : plan_(plan) {}

  std::uint16_t code = 0;  // the pending result
  int refills = 0;

  bool empty() const { return at_ >= bytes_.size(); }
  std::uint8_t byte() const { return static_cast<std::uint8_t>(bytes_[at_]); }
  bool ctrl_z() const { return !empty() && byte() == CTRL_Z; }

  void refill() {
    const Refill r = refills < static_cast<int>(plan_.size()) ? plan_[refills] : Refill{};
    ++refills;
    bytes_ = r.bytes;
    at_ = 0;
    if (r.failure != 0) code = r.failure;
  }
  // Takes the byte at the read position; a used-up buffer is refilled at once.
  std::uint8_t take() {
    const std::uint8_t c = byte();
    if (++at_ >= bytes_.size()) refill();
    return c;
  }
  // As take, but a line end's CR looks at its LF only after the refill rule of a line end.
  std::uint8_t take_plain() { return static_cast<std::uint8_t>(bytes_[at_++]); }

 private:
  const std::vector<Refill>& plan_;
  std::string bytes_;
  std::size_t at_ = 0;
};

// A token: blanks skipped, then bytes above 32 up to the capacity.
inline float80::Extended read_real(Input& in) {
  if (in.empty()) in.refill();
  std::string token;
  if (!in.empty() && !in.ctrl_z()) {
    while (!in.empty() && !in.ctrl_z() && in.byte() <= BLANK) in.take();
    if (in.empty()) return 0;  // blanks ran into the end of the input
    while (!in.empty() && !in.ctrl_z() && token.size() < TOKEN_CAPACITY) {
      token += static_cast<char>(in.take());
      if (!in.empty() && in.byte() <= BLANK) break;
    }
  }
  product::ShortString<255> text;
  text.assign(token.data(), token.size());
  std::int32_t position;
  const float80::Extended value = product::VAL_REAL(text, position);
  if (position != 0) in.code = NOT_A_NUMBER;
  return value;
}

// The rest of the line, its end included: LF, CR LF or a lone CR.
inline void read_line_end(Input& in) {
  if (in.empty()) in.refill();
  if (in.empty() || in.ctrl_z()) return;
  for (;;) {
    const std::uint8_t c = in.take_plain();
    if (c == LF) return;
    if (in.empty()) {
      in.refill();
      if (in.empty()) return;
    }
    if (in.ctrl_z()) return;
    if (c == CR) {
      if (in.byte() == LF) in.take_plain();
      return;
    }
  }
}

// Stores into a double; an overflow of the store, or of the conversion before it, ends the run.
inline bool infinite(float80::Extended value) {
  const float80::Stored s = float80::stored(value);
  constexpr std::uint8_t INTEGER_BIT = 0x80, ALL_ONES = 0x7F, LOW_ONES = 0xFF;
  for (int i = 0; i < 7; ++i)
    if (s[i] != 0) return false;
  return s[7] == INTEGER_BIT && s[8] == LOW_ONES && (s[9] & ALL_ONES) == ALL_ONES;
}

inline bool store(float80::Extended value, double& into) {
  into = static_cast<double>(value);
  return std::isinf(into) && !infinite(value);
}

}  // namespace detail

// The run over refills, with the written line failing_line (1 to 3; 0 for none) failing.
inline Run dialogue(const std::vector<Refill>& refills, int failing_line = 0) {
  detail::Input in(refills);
  Run run;
  int line = 0;
  auto write = [&](const std::string& text) {
    if (++line == failing_line) return false;
    run.output += text;
    return true;
  };
  auto ends = [&](int code) {
    run.exit_code = code;
    run.refills = in.refills;
    return run;
  };
  constexpr int WRITE_FAILED = 101, OVERFLOW = 205;

  double factors[2];
  const std::string* prompts[2] = {&texts::PROMPT1, &texts::PROMPT2};
  for (int i = 0; i < 2; ++i) {
    if (!write(*prompts[i] + "\r\n")) return ends(WRITE_FAILED);
    float80::clear_exceptions();
    const float80::Extended value = detail::read_real(in);
    const bool scaled_too_far = (float80::status_word() & float80::EXC_OVERFLOW) != 0;
    float80::clear_exceptions();
    if (scaled_too_far) return run.overflow = true, ends(OVERFLOW);
    if (in.code != 0) return ends(in.code % 256);
    if (detail::store(value, factors[i])) return run.overflow = true, ends(OVERFLOW);
  }
  float80::Extended product = float80::Extended(factors[1]);
  product = product * float80::Extended(factors[0]);
  double rez;
  if (detail::store(product, rez)) return run.overflow = true, ends(OVERFLOW);
  product::ShortString<255> text;
  product::STR_REAL(4, 4, float80::Extended(rez), product::REALTYPE_DOUBLE, text);
  if (!write(texts::RESULT +
             std::string(reinterpret_cast<const char*>(text.text()), text.length()) + "\r\n"))
    return ends(WRITE_FAILED);
  for (int i = 0; i < 2; ++i) {
    detail::read_line_end(in);
    if (in.code != 0) return ends(in.code % 256);
  }
  return ends(0);
}

// The input cut into refills of at most size bytes each.
inline std::vector<Refill> chunks(const std::string& input, std::size_t size) {
  std::vector<Refill> list;
  for (std::size_t at = 0; at < input.size(); at += size) list.push_back({input.substr(at, size)});
  return list;
}

}  // namespace reading_model
