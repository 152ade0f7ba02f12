// A failed oracle check ends the run with a message, what differs and the input in hex, so that
// the fuzzing engine keeps the input and a replay of the corpus shows the failure whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The input of the run under way; each target holds it first.
inline const std::uint8_t* input_data = nullptr;
inline std::size_t input_size = 0;

inline void hold_input(const std::uint8_t* data, std::size_t size) {
  input_data = data;
  input_size = size;
}

inline void print_hex(const char* label, const void* bytes, std::size_t size) {
  std::fprintf(stderr, "%s (%zu bytes):", label, size);
  for (std::size_t i = 0; i < size; ++i)
    std::fprintf(stderr, " %02X", static_cast<const std::uint8_t*>(bytes)[i]);
  std::fprintf(stderr, "\n");
}

// Both byte strings in hex, and where they part.
inline void print_difference(const std::string& expected, const std::string& got) {
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  std::fprintf(stderr, "they differ from byte %zu on\n", at);
  print_hex("expected", expected.data(), expected.size());
  print_hex("got", got.data(), got.size());
}

[[noreturn]] inline void fail() {
  print_hex("input", input_data, input_size);
  std::abort();
}

// got must hold the bytes expected; what says what they are.
inline void check_bytes(const std::string& expected, const std::string& got, const char* what) {
  if (got == expected) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  print_difference(expected, got);
  fail();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition, ...)                            \
  do {                                                        \
    if (!(condition)) {                                       \
      std::fprintf(stderr, "check failed: %s: ", #condition); \
      std::fprintf(stderr, __VA_ARGS__);                      \
      std::fprintf(stderr, "\n");                             \
      fuzz::fail();                                           \
    }                                                         \
  } while (0)
