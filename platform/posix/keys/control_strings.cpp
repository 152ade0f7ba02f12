// What the terminal may send among the keys that stands for no key: control strings (DCS, SOS,
// OSC, PM, APC, such as a title or a colour answer) and the 8-bit forms of CSI and of the
// strings' introducers, each dropped whole, and the rest of a sequence or string too long to wait
// for, dropped as it comes.
#include "platform/posix/keys/sequences.h"

namespace {

constexpr BYTE C1_FIRST = 0x80, C1_LAST = 0x9F;
constexpr BYTE DCS = 0x90, SOS = 0x98, CSI = 0x9B, ST = 0x9C, OSC = 0x9D, PM = 0x9E, APC = 0x9F;
// The 7-bit form of a C1 control is ESC and the control less this.
constexpr BYTE SEVEN_BIT_OFFSET = 0x40;
constexpr BYTE ESC_ST = ST - SEVEN_BIT_OFFSET;  // the '\' of ESC '\'
// UTF-8 has U+0080-U+009F as this lead byte and the control's own byte.
constexpr BYTE UTF8_C1_LEAD = 0xC2;

DecodeResult drop(std::size_t length, Dropping then = Dropping::nothing) {
  return {DecodeStatus::drop, length, {}, then};
}
DecodeResult need_more() { return {DecodeStatus::need_more, 0, {}}; }

bool is_string_introducer(BYTE code) {
  return code == DCS || code == SOS || code == OSC || code == PM || code == APC;
}

// The control b stands for itself as a byte: always in UTF-8, where no character begins with
// it, and in a single-byte set that has it.
bool raw_control(BYTE b, TerminalCharset charset) {
  if (b < C1_FIRST || b > C1_LAST) return false;
  return charset.utf8 || (charset.c1_controls >> (b - C1_FIRST) & 1);
}

// The continuation bytes that a UTF-8 lead byte announces; 0 for any other byte.
std::size_t utf8_continuations(BYTE lead) {
  constexpr BYTE TWO = 0xC2, THREE = 0xE0, FOUR = 0xF0, LAST_LEAD = 0xF4;
  if (lead < TWO || lead > LAST_LEAD) return 0;
  return lead < THREE ? 1 : lead < FOUR ? 2 : 3;
}

bool is_continuation(BYTE b) { return b >= 0x80 && b <= 0xBF; }

struct StringEnd {
  bool found;  // the string ends at end: after its BEL or ST, or before an ESC that begins more
  std::size_t end;  // otherwise the bytes that can go: all but a terminator that may still come
};

// Where the control string whose body begins at bytes[start] ends. In UTF-8 the body's
// characters are stepped over whole, so that a continuation byte 0x9C is no ST, and one that is
// not complete yet is held back with a trailing ESC: the same bytes end it however they are split.
StringEnd string_end(std::span<const BYTE> bytes, std::size_t start, TerminalCharset charset) {
  std::size_t i = start;
  while (i < bytes.size()) {
    const BYTE b = bytes[i];
    if (b == BEL || (b == ST && raw_control(b, charset))) return {true, i + 1};
    if (b == ESC) {
      if (i + 1 == bytes.size()) return {false, i};
      return {true, bytes[i + 1] == ESC_ST ? i + 2 : i};
    }
    const std::size_t continuations = charset.utf8 ? utf8_continuations(b) : 0;
    std::size_t k = 1;
    while (k <= continuations && i + k < bytes.size() && is_continuation(bytes[i + k])) ++k;
    if (k <= continuations && i + k == bytes.size()) return {false, i};
    if (b == UTF8_C1_LEAD && k == 2 && bytes[i + 1] == ST) return {true, i + 2};
    i += k;
  }
  return {false, i};
}

// The 8-bit CSI, whose parameters begin at bytes[start], up to its final byte.
DecodeResult c1_sequence(std::span<const BYTE> bytes, std::size_t start) {
  const SequenceExtent extent = sequence_extent(bytes, start);
  if (extent.kind != Extent::incomplete) return drop(extent.length);
  return bytes.size() < MAX_KEY_SEQUENCE ? need_more() : drop(bytes.size(), Dropping::sequence);
}

// The rest of a sequence: parameter and intermediate bytes up to the final one.
std::optional<DecodeResult> go_on_dropping_sequence(std::span<const BYTE> bytes, bool input_idle) {
  std::size_t i = 0;
  while (i < bytes.size() && is_sequence_body(bytes[i])) ++i;
  if (i == bytes.size()) return drop(i, input_idle ? Dropping::nothing : Dropping::sequence);
  if (is_final(bytes[i])) return drop(i + 1);
  if (i == 0) return std::nullopt;
  return drop(i);
}

// The rest of a string, up to its terminator; the timeout ends it too.
std::optional<DecodeResult> go_on_dropping_string(std::span<const BYTE> bytes, bool input_idle,
                                                  TerminalCharset charset) {
  const StringEnd e = string_end(bytes, 0, charset);
  if (e.found) return e.end == 0 ? std::nullopt : std::optional(drop(e.end));
  if (input_idle) return drop(bytes.size());
  return e.end == 0 ? need_more() : drop(e.end, Dropping::string);
}

}  // namespace

bool begins_control_string(BYTE after_esc) {
  return is_string_introducer(after_esc + SEVEN_BIT_OFFSET);
}

DecodeResult decode_control_string(std::span<const BYTE> bytes, std::size_t start,
                                   TerminalCharset charset) {
  const StringEnd e = string_end(bytes, start, charset);
  if (e.found) return drop(e.end);
  if (bytes.size() < MAX_KEY_SEQUENCE) return need_more();
  return drop(e.end, Dropping::string);
}

std::optional<DecodeResult> decode_c1_sequence(std::span<const BYTE> bytes, bool input_idle,
                                               TerminalCharset charset) {
  BYTE code = bytes[0];
  std::size_t start = 1;
  if (charset.utf8 && code == UTF8_C1_LEAD && bytes.size() > 1)
    code = bytes[1], start = 2;
  else if (!raw_control(code, charset))
    return std::nullopt;
  DecodeResult r;
  if (code == CSI)
    r = c1_sequence(bytes, start);
  else if (is_string_introducer(code))
    r = decode_control_string(bytes, start, charset);
  else
    return std::nullopt;
  if (r.status == DecodeStatus::need_more && input_idle) return drop(bytes.size());
  return r;
}

std::optional<DecodeResult> go_on_dropping(std::span<const BYTE> bytes, bool input_idle,
                                           TerminalCharset charset, Dropping dropping) {
  switch (dropping) {
    case Dropping::nothing: return std::nullopt;
    case Dropping::sequence: return go_on_dropping_sequence(bytes, input_idle);
    case Dropping::string: return go_on_dropping_string(bytes, input_idle, charset);
  }
  return std::nullopt;
}
