// Reads a run-time error report back: its number, its two address lines and its backtrace.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace report {

struct Report {
  bool found = false;
  unsigned number = 0;
  std::string at, first_line_address;  // as printed
  std::vector<std::string> backtrace;  // the digits of each frame line
  std::size_t begin = 0, end = 0;      // where in the text the report stands
};

inline std::uintptr_t value(const std::string& digits) { return std::stoull(digits, nullptr, 16); }

// Where a routine keeps its return address in its caller's frame (ppc64's link register save
// word, s390x's register save area), READREAL cannot do without a frame of its own: the report of
// a fault that its first wait delivers names main too, before start-up.
#if defined(__powerpc64__) || defined(__s390x__)
inline constexpr bool READREAL_HAS_A_FRAME = true;
#else
inline constexpr bool READREAL_HAS_A_FRAME = false;
#endif

// The digits of an address: 16 on a 64-bit processor, 8 on a 32-bit one.
inline const std::string DIGITS = std::to_string(2 * sizeof(void*));

// The first report in text; lines end with end_of_line.
inline Report parse(const std::string& text, const std::string& end_of_line = "\r\n") {
  Report r;
  const std::string address = "([0-9A-F]{" + DIGITS + "})";
  const std::regex head("Runtime error ([0-9]+) at \\$" + address + end_of_line + "  \\$" +
                        address + end_of_line);
  std::smatch m;
  if (!std::regex_search(text, m, head)) return r;
  r.number = static_cast<unsigned>(std::stoul(m[1]));
  r.at = m[2];
  r.first_line_address = m[3];
  r.begin = static_cast<std::size_t>(m.position(0));
  std::size_t pos = r.begin + static_cast<std::size_t>(m.length(0));
  const std::regex frame("  \\$" + address + end_of_line);
  for (std::smatch f; std::regex_search(text.begin() + static_cast<long>(pos), text.end(), f, frame,
                                        std::regex_constants::match_continuous);
       pos += static_cast<std::size_t>(f.length(0)))
    r.backtrace.push_back(f[1]);
  if (text.compare(pos, end_of_line.size(), end_of_line) != 0) return r;  // no empty last line
  r.end = pos + end_of_line.size();
  r.found = true;
  return r;
}

}  // namespace report
