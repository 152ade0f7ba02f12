// The terminal key decoder on arbitrary bytes split at arbitrary points: every answer moves on or
// waits only when it may, the keys and the dropped bytes do not depend on where the bytes were
// split, and a control string or a broken or over-long control sequence put in between two keys
// is dropped whole, so that the keys stay the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/posix/keys/keys.h"

namespace {

using Bytes = std::vector<BYTE>;

struct Decoded {
  DecodeStatus status;
  Bytes bytes;
  DecodedKey key;
  bool operator==(const Decoded& o) const {
    return status == o.status && bytes == o.bytes && (status != DecodeStatus::key || key == o.key);
  }
};

struct Decoding {
  std::vector<Decoded> results;  // with the drops one after another joined
  // Offsets between results where the decoder stands at the start of something new, decided
  // without the timeout: what follows there does not change what came before.
  std::vector<std::size_t> fresh_starts = {0};
  std::size_t dropped = 0;
};

void check_key(const DecodeResult& r, const Bytes& pending) {
  FUZZ_CHECK(r.key.character < 0x110000, "character U+%X", static_cast<unsigned>(r.key.character));
  // As on a keyboard: with code 0 Alt or Ctrl would take the next key for its extended code.
  FUZZ_CHECK(r.key.scan_code != 0, "key U+%X without a scan code",
             static_cast<unsigned>(r.key.character));
  const BYTE first = pending[0];
  if (r.length == 1 && first > 0x20 && first < 0x7F)
    FUZZ_CHECK(r.key.character == first, "byte %02X read as U+%X", first,
               static_cast<unsigned>(r.key.character));
}

// Decodes what pending holds as a reader does: until the decoder waits for more, or, once no more
// bytes are coming, until nothing is left.
void drain(Bytes& pending, bool idle, TerminalCharset charset, Dropping& dropping,
           std::size_t& offset, Decoding& out) {
  while (!pending.empty()) {
    const DecodeResult r = decode_key(pending, idle, charset, dropping);
    if (r.status == DecodeStatus::need_more) {
      FUZZ_CHECK(!idle, "waits for more although no more is coming");
      FUZZ_CHECK(r.length == 0, "waiting takes no bytes");
      // An Alt (ESC) prefix may stand before a sequence that is just below the bound.
      FUZZ_CHECK(pending.size() <= MAX_KEY_SEQUENCE, "keeps %zu bytes waiting", pending.size());
      return;
    }
    FUZZ_CHECK(r.length >= 1 && r.length <= pending.size(), "length %zu of %zu", r.length,
               pending.size());
    FUZZ_CHECK(r.status == DecodeStatus::drop || r.then == Dropping::nothing,
               "a key goes on dropping");
    if (r.status == DecodeStatus::key) check_key(r, pending);
    const Bytes taken(pending.begin(), pending.begin() + static_cast<long>(r.length));
    if (r.status == DecodeStatus::drop && !out.results.empty() &&
        out.results.back().status == DecodeStatus::drop)
      out.results.back().bytes.insert(out.results.back().bytes.end(), taken.begin(), taken.end());
    else
      out.results.push_back({r.status, taken, r.key});
    if (r.status == DecodeStatus::drop) out.dropped += r.length;
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(r.length));
    offset += r.length;
    dropping = r.then;
    if (!idle && dropping == Dropping::nothing) out.fresh_starts.push_back(offset);
  }
}

Decoding decode_all(const std::vector<Bytes>& chunks, TerminalCharset charset) {
  Decoding out;
  Bytes pending;
  Dropping dropping = Dropping::nothing;
  std::size_t offset = 0;
  for (const Bytes& chunk : chunks) {
    pending.insert(pending.end(), chunk.begin(), chunk.end());
    drain(pending, false, charset, dropping, offset, out);
  }
  drain(pending, true, charset, dropping, offset, out);
  return out;
}

// One line for each key or drop, with its bytes in hex, for a failed check.
std::string described(const std::vector<Decoded>& list) {
  std::string text;
  char part[64];
  for (const Decoded& d : list) {
    if (d.status == DecodeStatus::key)
      std::snprintf(part, sizeof part, "  key vk %02X scan %02X U+%X state %X:",
                    static_cast<unsigned>(d.key.virtual_key),
                    static_cast<unsigned>(d.key.scan_code), static_cast<unsigned>(d.key.character),
                    static_cast<unsigned>(d.key.control_state));
    else
      std::snprintf(part, sizeof part, "  dropped:");
    text += part;
    for (BYTE b : d.bytes) std::snprintf(part, sizeof part, " %02X", b), text += part;
    text += "\n";
  }
  return text;
}

std::vector<DecodedKey> keys_of(const Decoding& d) {
  std::vector<DecodedKey> keys;
  for (const Decoded& r : d.results)
    if (r.status == DecodeStatus::key) keys.push_back(r.key);
  return keys;
}

// Something that stands for no key, its body made of the input's bytes: a control string with
// its introducer and terminator in one of their forms, or a control sequence that is broken or
// longer than the bound. The 8-bit forms come only where the charset has them as bytes.
Bytes no_key(const Bytes& body, std::uint8_t choice, TerminalCharset charset) {
  constexpr BYTE ESC_ST[] = {ESC, '\\'};
  const bool raw_c1 = !charset.utf8 && charset.c1_controls != 0;
  Bytes string_body;
  for (BYTE b : body)
    if (b != BEL && b != ESC && b != 0x9C) string_body.push_back(b);
  Bytes out;
  switch (choice % 6) {
    case 0: out = {ESC, ']'}; break;
    case 1: out = {ESC, static_cast<BYTE>("P_^X"[choice / 6 % 4])}; break;
    case 2: out = raw_c1 ? Bytes{0x9D} : charset.utf8 ? Bytes{0xC2, 0x9D} : Bytes{ESC, ']'}; break;
    case 3:  // an intermediate before a parameter, then anything a sequence holds
      out = {ESC, '[', ' ', '1'};
      for (BYTE b : body) out.push_back(0x20 + b % 0x20);
      out.push_back(0x40 + choice % 0x3F);
      return out;
    case 4:  // digits past the bound
      out = {ESC, '['};
      for (std::size_t i = 0; i < MAX_KEY_SEQUENCE; ++i)
        out.push_back('0' + (i < body.size() ? body[i] : i) % 10);
      out.push_back('A');
      return out;
    default:
      out = raw_c1 ? Bytes{0x9B} : charset.utf8 ? Bytes{0xC2, 0x9B} : Bytes{ESC, '['};
      for (BYTE b : body) out.push_back(0x30 + b % 0x10);
      out.push_back('m');
      return out;
  }
  out.insert(out.end(), string_body.begin(), string_body.end());
  if (choice & 0x40)
    out.push_back(BEL);
  else if (raw_c1 && (choice & 0x80))
    out.push_back(0x9C);
  else
    out.insert(out.end(), ESC_ST, ESC_ST + 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the charset and where the bytes are split, the second what is put in
  // between two keys and where; the rest are the bytes.
  fuzz::hold_input(data, size);
  if (size < 2) return 0;
  const TerminalCharset charset = {.utf8 = (data[0] & 1) != 0,
                                   .c1_controls = data[0] & 2 ? 0xFFFFFFFFu : 0};
  const Bytes bytes(data + 2, data + size);
  std::vector<Bytes> split, whole = {bytes};
  std::uint32_t cuts = data[0] * 2654435761u;
  for (std::size_t at = 0; at < bytes.size();) {
    cuts = cuts * 1664525u + 1013904223u;
    const std::size_t n = (cuts >> 20) % 4 ? 1 + (cuts >> 24) % 8 : 1 + (cuts >> 8) % 64;
    split.emplace_back(
        bytes.begin() + static_cast<long>(at),
        bytes.begin() + static_cast<long>(at + n < bytes.size() ? at + n : bytes.size()));
    at += n;
  }
  const Decoding at_once = decode_all(whole, charset);
  const Decoding in_pieces = decode_all(split, charset);
  FUZZ_CHECK(in_pieces.results == at_once.results,
             "the keys depend on where the bytes were split; at once:\n%sin pieces:\n%s",
             described(at_once.results).c_str(), described(in_pieces.results).c_str());

  const std::size_t at = at_once.fresh_starts[cuts % at_once.fresh_starts.size()];
  const Bytes inserted = no_key(bytes, data[1], charset);
  Bytes with = bytes;
  with.insert(with.begin() + static_cast<long>(at), inserted.begin(), inserted.end());
  const Decoding around = decode_all({with}, charset);
  FUZZ_CHECK(
      keys_of(around) == keys_of(at_once) && around.dropped == at_once.dropped + inserted.size(),
      "what stands for no key, put in at %zu, changes the keys; without:\n%swith:\n%s", at,
      described(at_once.results).c_str(), described(around.results).c_str());
  return 0;
}
