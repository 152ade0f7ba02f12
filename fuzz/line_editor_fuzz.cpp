// The line editor on the console model with arbitrary key events: the line it hands over (or
// holds while it waits) against a model of the key layer and the editing keys, and the screen
// left outside the window untouched with the cursor inside it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/crt.h"
#include "fuzz/check.h"
#include "platform/posix/console_model/console_model.h"
#include "support/faults.h"
#include "support/system_state.h"

namespace {

// The key layer as the model sees it: events in, key bytes out, a special key as 0 and its code.
// A special key's code is the system's REMAPSCANCODE, whose table its own tests check.
class KeyModel {
 public:
  // The key bytes that the events give, in order; pending keys stay for the next read.
  std::vector<std::uint8_t> keys(const std::vector<INPUT_RECORD>& events) {
    // Either Alt key counts for a number typed on the keypad, but further down LEFT_ALT_PRESSED
    // alone turns a character into a special key, so a character with the right Alt stays a
    // character.
    constexpr DWORD ALT = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
    std::vector<std::uint8_t> out;
    for (const INPUT_RECORD& e : events) {
      if (e.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = e.Event.KeyEvent;
      if (!k.bKeyDown) {
        // The number typed under Alt becomes one key byte when Alt is released. A number that is
        // 0, typed so or wrapped to it, gives no byte.
        if (k.wVirtualKeyCode == VK_MENU && number_ && code_ > 0) {
          out.push_back(code_);
          number_ = false;
          code_ = 0;
        }
        continue;
      }
      const WORD vk = k.wVirtualKeyCode;
      if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL ||
          vk == VK_NUMLOCK || vk == VK_SCROLL)
        continue;
      // The whole scan code word is compared here, while REMAPSCANCODE below receives its low
      // byte, so bit 8 set by event_from counts for the digits alone.
      const int digit = keypad_digit(k.wVirtualScanCode);
      if ((k.dwControlKeyState & ALT) && digit >= 0) {
        number_ = true;
        // The number wraps at a byte: 3, 2, 1 goes 3, 32, 321 and leaves 65. Other keys pressed
        // between the digits do not reset it.
        code_ = static_cast<std::uint8_t>(code_ * 10 + digit);
        continue;
      }
      const auto ch = static_cast<std::uint8_t>(k.uChar.AsciiChar);
      const DWORD state = k.dwControlKeyState;
      if (ch == 0 || (state & (ENHANCED_KEY | LEFT_ALT_PRESSED))) {
        out.push_back(0);
        const std::uint8_t code = product::REMAPSCANCODE(
            static_cast<std::uint8_t>(k.wVirtualScanCode), static_cast<std::uint8_t>(state));
        if (code != 0) out.push_back(code);  // a code 0 leaves nothing pending after the 0
      } else if (ch == TAB && (state & SHIFT_PRESSED)) {
        out.push_back(0);
        out.push_back(SCAN_TAB);
      } else {
        out.push_back(ch);
      }
    }
    return out;
  }

 private:
  static int keypad_digit(WORD scan) {
    for (int d = 0; d < 10; ++d)
      if (KEYPAD_DIGIT_SCAN_CODES[d] == scan) return d;
    return -1;
  }

  bool number_ = false;
  std::uint8_t code_ = 0;
};

// The editing keys on the line: typing overwrites, Backspace only at the end, Esc erases it all.
struct LineModel {
  std::string line;
  // Never beyond line.size(), so a typed byte either replaces a character or extends the line by
  // one.
  std::size_t pos = 0;
  bool ended = false;

  void type(std::uint8_t c) {
    // 254 characters and the closing CR LF make 256 bytes; at that position typing changes
    // nothing.
    if (pos >= 254) return;
    if (pos < line.size())
      line[pos] = static_cast<char>(c);
    else
      line += static_cast<char>(c);
    ++pos;
  }
  void backspace() {
    if (pos > 0 && pos == line.size()) line.pop_back(), --pos;
  }
  void special(std::uint8_t code) {
    switch (code) {
      case SCAN_ENTER: ended = true; break;
      case SCAN_HOME: pos = 0; break;
      // The comparison gives 0 or 1, so the unsigned position stops at 0 instead of wrapping;
      // Right stops at the end of the line the same way.
      case SCAN_LEFT: pos -= pos > 0; break;
      case SCAN_RIGHT: pos += pos < line.size(); break;
      case SCAN_END: pos = line.size(); break;
      case SCAN_SLASH: type('/'); break;
      default: break;
    }
  }
  // Key bytes until the line ends; what is left over stays unread.
  void keys(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size() && !ended; ++i) {
      const std::uint8_t b = bytes[i];
      switch (b) {
        case 0:
          // The byte after a 0 is taken as a code whichever key it came from. After a lone 0, a
          // following pair 0, c is split: the second 0 is taken as the code and c is then read as
          // a plain key. A 0 at the very end does nothing.
          if (++i < bytes.size()) special(bytes[i]);
          break;
        case CR: ended = true; break;
        case BS:
        case CTRL_S: backspace(); break;
        case ESC:
        case CTRL_Y:
          // backspace() does nothing away from the end, so without this move the loop below would
          // never finish.
          pos = line.size();
          while (!line.empty()) backspace();
          break;
        case CTRL_Z: break;
        default: type(b);
      }
    }
  }
};

struct Waiting {};
// Stands in for usleep while the editor waits for keys. Once the queue is empty no event can
// arrive, so the exception ends a wait that would otherwise last forever.
int no_more_keys(useconds_t) {
  if (posix_console::pending_events() == 0) throw Waiting{};
  return 0;
}

// The first byte holds flags: bit 0 key down, bits 1 to 3 all set for a mouse event, bit 4 the
// scan code's bit 8, bit 5 the enhanced key. So 0x31 with b[2] = 0x47 is an enhanced key press
// with scan code 0x147.
INPUT_RECORD event_from(const std::uint8_t* b) {
  INPUT_RECORD r{};
  r.EventType = (b[0] & 0x0E) == 0x0E ? MOUSE_EVENT : KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = b[0] & 1;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = b[1];
  r.Event.KeyEvent.wVirtualScanCode = static_cast<WORD>(b[2] | ((b[0] & 0x10) << 4));
  r.Event.KeyEvent.uChar.AsciiChar = static_cast<CHAR>(b[3]);
  r.Event.KeyEvent.dwControlKeyState = b[4] | ((b[0] & 0x20) ? ENHANCED_KEY : 0);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t SETTINGS = 6, EVENT_BYTES = 5, MOST_EVENTS = 2000;
  constexpr int MOST_COLUMNS = 40, MOST_ROWS = 12;
  fuzz::hold_input(data, size);
  if (size < SETTINGS) return 0;
  posix_console::Settings s;
  s.width = static_cast<SHORT>(1 + data[0] % MOST_COLUMNS);
  s.height = static_cast<SHORT>(1 + data[1] % MOST_ROWS);
  const auto left = static_cast<SHORT>(data[2] % s.width);
  const auto top = static_cast<SHORT>(data[3] % s.height);
  // The remainders keep the window within the screen and at least one cell in size: width 40, left
  // 10 and data[4] = 65 give right = 10 + 65 % 30 = 15.
  s.window = {left, top, static_cast<SHORT>(left + data[4] % (s.width - left)),
              static_cast<SHORT>(top + data[5] % (s.height - top))};
  std::vector<INPUT_RECORD> events;
  for (std::size_t at = SETTINGS; at + EVENT_BYTES <= size && events.size() < MOST_EVENTS;
       at += EVENT_BYTES)
    events.push_back(event_from(data + at));

  support::reset_system_state();
  FUZZ_CHECK(posix_console::attach_model(s), "settings within the model's bounds");
  product::CRT_INIT();
  // The whole queue is filled before the read, which is what lets no_more_keys take an empty queue
  // for the end of input.
  for (const INPUT_RECORD& e : events) posix_console::push_event(e);
  bool ended = true;
  {
    support::InjectedCalls calls;
    calls.replace(&PosixCalls::usleep, no_more_keys);
    try {
      product::CRTREAD(product::INPUT);
    } catch (const Waiting&) {
      ended = false;
    }
  }

  KeyModel keys;
  LineModel expected;
  // The model is given all events, even those after the end of the line; LineModel stops at the
  // key that ends it.
  expected.keys(keys.keys(events));
  const product::TEXTREC& in = product::INPUT;
  std::string line(reinterpret_cast<const char*>(in.BUFFER), in.BUFFEREND);
  FUZZ_CHECK(ended == expected.ended, "the line ends: %d, the model says %d", ended,
             expected.ended);
  if (ended) {
    // The size is tested first, since size() - 2 would wrap on a shorter line.
    FUZZ_CHECK(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n", "ends with CR LF");
    line.resize(line.size() - 2);
    FUZZ_CHECK(in.BUFFERPOS == 0, "the stream reads from the start");
    FUZZ_CHECK(posix_console::output_codepage() == s.output_codepage, "code page restored");
  } else {
    // While the editor still waits, BUFFERPOS is the edit position, and the buffer holds the line
    // without CR LF.
    FUZZ_CHECK(static_cast<std::size_t>(in.BUFFERPOS) == expected.pos,
               "edit position %d, model %zu", in.BUFFERPOS, expected.pos);
  }
  fuzz::check_bytes(expected.line, line, "the line against the model's");

  const COORD cursor = posix_console::cursor();
  FUZZ_CHECK(cursor.X >= s.window.Left && cursor.X <= s.window.Right && cursor.Y >= s.window.Top &&
                 cursor.Y <= s.window.Bottom,
             "cursor %d,%d inside the window", cursor.X, cursor.Y);
  for (SHORT y = 0; y < s.height; ++y)
    for (SHORT x = 0; x < s.width; ++x) {
      // The window's bounds are inclusive; cells within them may hold anything, as the text is
      // checked through the buffer.
      if (x >= s.window.Left && x <= s.window.Right && y >= s.window.Top && y <= s.window.Bottom)
        continue;
      const CHAR_INFO c = posix_console::cell(x, y);
      FUZZ_CHECK(c.Char.UnicodeChar == u' ' && c.Attributes == s.attribute,
                 "cell %d,%d outside the window holds U+%04X, attribute %02X", x, y,
                 static_cast<unsigned>(c.Char.UnicodeChar), static_cast<unsigned>(c.Attributes));
    }
  // Leaves nothing of this run's global state to the next input in the same process.
  support::reset_system_state();
  return 0;
}
