// The terminal's answers to the start-up query: CSI ? flags u and CSI ? ... c.
#include "platform/posix/key_decoder.h"
#include "platform/posix/key_sequences.h"

// Matches one answer at the start of bytes, keeping apart input that may still become one
// (incomplete, empty input too) and input that cannot (none), so a caller knows whether to wait
// for more.
TerminalAnswer parse_terminal_answer(std::span<const BYTE> bytes) {
  constexpr BYTE PREFIX[] = {ESC, '[', '?'};
  constexpr std::size_t PREFIX_LENGTH = sizeof PREFIX;
  constexpr TerminalAnswer NONE{AnswerKind::none, 0, 0}, INCOMPLETE{AnswerKind::incomplete, 0, 0};
  for (std::size_t i = 0; i < PREFIX_LENGTH; ++i) {
    if (i == bytes.size()) return INCOMPLETE;
    if (bytes[i] != PREFIX[i]) return NONE;
  }
  const SequenceExtent extent = sequence_extent(bytes, PREFIX_LENGTH);
  // An unfinished sequence that already fills MAX_KEY_SEQUENCE is none, or a reader whose buffer
  // is that long would wait with no room left.
  if (extent.kind == Extent::incomplete) return bytes.size() < MAX_KEY_SEQUENCE ? INCOMPLETE : NONE;
  if (extent.kind == Extent::broken || extent.length > MAX_KEY_SEQUENCE) return NONE;
  // Leaves out the prefix and the final byte: ESC [ ? 1 u has length 5, so 5 - 3 - 1 = 1 byte is
  // parsed.
  const std::optional<Parameters> parameters =
      parse_parameters(bytes.subspan(PREFIX_LENGTH, extent.length - PREFIX_LENGTH - 1));
  if (!parameters) return NONE;
  switch (bytes[extent.length - 1]) {
    case 'u': return {AnswerKind::keyboard_flags, extent.length, parameters->value[0][0]};
    case 'c': return {AnswerKind::device_attributes, extent.length, 0};
    default: return NONE;
  }
}
