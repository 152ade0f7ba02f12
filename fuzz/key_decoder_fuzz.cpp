// The terminal key decoder on arbitrary bytes split at arbitrary points: every answer moves on or
// waits only when it may, and the keys do not depend on where the bytes were split. A sequence
// that reaches the length bound is dropped as far as it has arrived, so there the split may
// matter, and only there.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/posix/keys/keys.h"

namespace {

struct Decoded {
  DecodeStatus status;
  std::vector<BYTE> bytes;
  DecodedKey key;
  bool operator==(const Decoded& o) const {
    return status == o.status && bytes == o.bytes && (status != DecodeStatus::key || key == o.key);
  }
};

// Decodes what pending holds as a reader does: until the decoder waits for more, or, once no more
// bytes are coming, until nothing is left.
bool reached_bound = false;

void drain(std::vector<BYTE>& pending, bool idle, TerminalCharset charset,
           std::vector<Decoded>& out) {
  while (!pending.empty()) {
    const DecodeResult r = decode_key(pending, idle, charset);
    if (r.status == DecodeStatus::need_more) {
      FUZZ_CHECK(!idle, "waits for more although no more is coming");
      FUZZ_CHECK(r.length == 0, "waiting takes no bytes");
      // An Alt (ESC) prefix may stand before a sequence that is just below the bound.
      FUZZ_CHECK(pending.size() <= MAX_KEY_SEQUENCE, "keeps %zu bytes waiting", pending.size());
      return;
    }
    FUZZ_CHECK(r.length >= 1 && r.length <= pending.size(), "length %zu of %zu", r.length,
               pending.size());
    if (r.status == DecodeStatus::key) {
      FUZZ_CHECK(r.key.character < 0x110000, "character U+%X",
                 static_cast<unsigned>(r.key.character));
      // As on a keyboard: with code 0 Alt or Ctrl would take the next key for its extended code.
      FUZZ_CHECK(r.key.scan_code != 0, "key U+%X without a scan code",
                 static_cast<unsigned>(r.key.character));
      const BYTE first = pending[0];
      if (r.length == 1 && first > 0x20 && first < 0x7F)
        FUZZ_CHECK(r.key.character == first, "byte %02X read as U+%X", first,
                   static_cast<unsigned>(r.key.character));
    }
    reached_bound = reached_bound || r.length >= MAX_KEY_SEQUENCE;
    out.push_back(
        {r.status, {pending.begin(), pending.begin() + static_cast<long>(r.length)}, r.key});
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(r.length));
  }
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

std::vector<Decoded> decode_all(const std::vector<std::vector<BYTE>>& chunks,
                                TerminalCharset charset) {
  std::vector<Decoded> out;
  std::vector<BYTE> pending;
  for (const auto& chunk : chunks) {
    pending.insert(pending.end(), chunk.begin(), chunk.end());
    drain(pending, false, charset, out);
  }
  drain(pending, true, charset, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses the charset and where the bytes are split; the rest are the bytes.
  fuzz::hold_input(data, size);
  if (size < 1) return 0;
  const TerminalCharset charset =
      data[0] & 1 ? TerminalCharset::utf8 : TerminalCharset::single_byte;
  std::vector<BYTE> bytes(data + 1, data + size);
  std::vector<std::vector<BYTE>> split, whole = {bytes};
  std::uint32_t cuts = data[0] * 2654435761u;
  for (std::size_t at = 0; at < bytes.size();) {
    cuts = cuts * 1664525u + 1013904223u;
    const std::size_t n = (cuts >> 20) % 4 ? 1 + (cuts >> 24) % 8 : 1 + (cuts >> 8) % 64;
    split.emplace_back(
        bytes.begin() + static_cast<long>(at),
        bytes.begin() + static_cast<long>(at + n < bytes.size() ? at + n : bytes.size()));
    at += n;
  }
  reached_bound = false;
  const std::vector<Decoded> at_once = decode_all(whole, charset);
  const std::vector<Decoded> in_pieces = decode_all(split, charset);
  if (!reached_bound)
    FUZZ_CHECK(in_pieces == at_once,
               "the keys depend on where the bytes were split; at once:\n%sin pieces:\n%s",
               described(at_once).c_str(), described(in_pieces).c_str());
  return 0;
}
