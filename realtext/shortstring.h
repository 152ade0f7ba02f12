// Short strings: at most 255 bytes after a length byte, with no heap behind them.
#pragma once

#include <cstdint>
#include <cstring>

namespace product {

// bytes[0] holds the length; the text is bytes[1..length]. Positions are 1-based, as in
// every algorithm that works on these strings. Operations that would grow the text past
// Capacity cut it there.
template <int Capacity>
struct ShortString {
  static_assert(Capacity >= 0 && Capacity <= 255);
  std::uint8_t bytes[Capacity + 1] = {0};

  ShortString() = default;
  explicit ShortString(const char* text) { assign(text, std::strlen(text)); }

  static constexpr int capacity() { return Capacity; }
  int length() const { return bytes[0]; }
  std::uint8_t& operator[](int position) { return bytes[position]; }
  std::uint8_t operator[](int position) const { return bytes[position]; }
  const std::uint8_t* text() const { return bytes + 1; }

  void set_length(int n) { bytes[0] = static_cast<std::uint8_t>(clamp(n)); }
  void assign(const void* src, std::size_t n) {
    bytes[0] = 0;
    append(src, n);
  }
  void append(const void* src, std::size_t n) {
    std::size_t room = static_cast<std::size_t>(Capacity - length());
    if (n > room) n = room;
    std::memcpy(bytes + 1 + length(), src, n);
    bytes[0] = static_cast<std::uint8_t>(length() + n);
  }
  void push_back(std::uint8_t c) { append(&c, 1); }

  // Inserts n copies of c before position (clamped to 1 .. length + 1).
  void insert(std::uint8_t c, int n, int position) {
    if (position < 1) position = 1;
    if (position > length() + 1) position = length() + 1;
    if (n > Capacity - position + 1) n = Capacity - position + 1;
    if (n <= 0) return;
    int kept = clamp(length() + n) - (position - 1) - n;  // tail bytes that still fit
    std::memmove(bytes + position + n, bytes + position, static_cast<std::size_t>(kept));
    std::memset(bytes + position, c, static_cast<std::size_t>(n));
    bytes[0] = static_cast<std::uint8_t>(clamp(length() + n));
  }

  // Deletes up to n bytes from position; nothing when position lies outside the text.
  void erase(int position, int n) {
    if (position < 1 || position > length() || n <= 0) return;
    if (n > length() - position + 1) n = length() - position + 1;
    std::memmove(bytes + position, bytes + position + n,
                 static_cast<std::size_t>(length() - position + 1 - n));
    bytes[0] = static_cast<std::uint8_t>(length() - n);
  }

  // Position of the first c, or 0.
  int find(std::uint8_t c) const {
    for (int i = 1; i <= length(); ++i)
      if (bytes[i] == c) return i;
    return 0;
  }

 private:
  static int clamp(int n) { return n < 0 ? 0 : n > Capacity ? Capacity : n; }
};

}  // namespace product
