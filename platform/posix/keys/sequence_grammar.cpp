// The control sequence grammar: a sequence's extent by its bytes' classes, and its parameters.
#include "platform/posix/keys/sequence_grammar.h"

#include <algorithm>

namespace {

// Larger numbers mean nothing to any key or answer; saturating there keeps the arithmetic exact.
constexpr std::uint32_t NUMBER_CAP = 0x110000;

bool is_digit(BYTE b) { return b >= '0' && b <= '9'; }
bool is_parameter(BYTE b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(BYTE b) { return b >= 0x20 && b <= 0x2F; }

}  // namespace

SequenceExtent sequence_extent(std::span<const BYTE> bytes, std::size_t start) {
  std::size_t i = start;
  while (i < bytes.size() && is_parameter(bytes[i])) ++i;
  while (i < bytes.size() && is_intermediate(bytes[i])) ++i;
  const std::size_t in_order = i;
  while (i < bytes.size() && is_sequence_body(bytes[i])) ++i;
  if (i == bytes.size()) return {Extent::incomplete, i};
  if (!is_final(bytes[i])) return {Extent::broken, i};
  return {i == in_order ? Extent::complete : Extent::malformed, i + 1};
}

std::optional<Parameters> parse_parameters(std::span<const BYTE> text) {
  Parameters p;
  std::size_t field = 0, part = 0;
  for (const BYTE b : text) {
    if (b == ';') {
      ++field, part = 0;
    } else if (b == ':') {
      ++part;
    } else if (!is_digit(b)) {
      return std::nullopt;
    } else if (field < Parameters::FIELDS && part < Parameters::PARTS) {
      std::uint32_t& v = p.value[field][part];
      v = std::min<std::uint32_t>(v * 10 + (b - '0'), NUMBER_CAP);
    }
  }
  return p;
}
