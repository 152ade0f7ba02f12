// Console input from the terminal: its bytes gathered across reads and decoded into key events
// on the console's queue; a lone ESC counts as the Esc key only once the terminal has been
// quiet for a short while, since it also begins every sequence and the Alt prefix.
#include "platform/posix/terminal/input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/console_model/console_model.h"
#include "platform/posix/keys/keys.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/keyboard_protocol.h"
#include "platform/posix/terminal/question.h"
#include "platform/posix/terminal/state.h"

namespace {

constexpr long long ESC_QUIET_MILLISECONDS = 50;
constexpr BYTE UNKNOWN_CHARACTER = '?';
constexpr char32_t LAST_OF_PLANE_0 = 0xFFFF;

TerminalState& state = terminal_state;
TerminalCharset key_bytes;  // the encoding as the key decoder wants it
bool may_have_bytes;        // no wait since the last read has found the terminal quiet

// Bytes read but not decoded yet: the start of a sequence, or keys the full queue has no room for.
BYTE pending[4 * MAX_KEY_SEQUENCE];
std::size_t pending_length;
Dropping dropping;       // what the bytes after the decoded ones go on with
long long last_arrival;  // milliseconds on the monotonic clock

// From the first paint after the start-up question: the bytes the terminal had sent before it,
// and those decoded since. A key beyond them was typed after the user saw the paint, which the
// terminal shows only after it has answered: the answers are not coming.
struct SincePaint {
  bool counting = false;
  std::size_t before = 0, decoded = 0;
} since_paint;

void decode(bool idle);

bool byte_ready() {
  pollfd ready = {state.input_fd, POLLIN, 0};
  return posix_calls.poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

// Takes what the terminal has sent, a byte at a time, while the console has no key waiting:
// no byte past the key that ends the console's wait is read, so that whatever is typed after
// it is left for the shell. Each read is of a byte that poll says is there, since a read in
// raw mode waits. False when a read fails: the terminal has gone.
bool read_available() {
  while (pending_length < sizeof pending && posix_console::pending_events() == 0) {
    if (!byte_ready()) {
      may_have_bytes = false;
      return true;
    }
    const ssize_t n = posix_calls.read(state.input_fd, pending + pending_length, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (n <= 0) {
      may_have_bytes = false;
      return true;
    }
    pending_length += static_cast<std::size_t>(n);
    last_arrival = now_milliseconds();
    decode(false);
  }
  return true;
}

// A decoded character as a byte of the console's input code page.
BYTE console_character(char32_t c) {
  const TerminalEncoding encoding = state.encoding;
  if (encoding.utf8 && c > LAST_OF_PLANE_0) return UNKNOWN_CHARACTER;
  const WCHAR ch =
      encoding.utf8 ? static_cast<WCHAR>(c) : decode_terminal_byte(encoding, static_cast<BYTE>(c));
  BYTE byte;
  return codepage_byte(GetConsoleCP(), ch, byte) ? byte : UNKNOWN_CHARACTER;
}

constexpr DWORD ANY_ALT = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
// The most events one key makes: Alt's press, the key's press and release, Alt's release.
constexpr std::size_t MAX_EVENTS_PER_KEY = 4;

// A classic terminal sends a key with Alt as one whole stroke of both keys, so Alt is pressed
// before the key and let go after it, as on a keyboard: letting it go ends an Alt+keypad number.
bool brings_alt_stroke(const DecodedKey& key) {
  return key.stroke == KeyStroke::press_and_release && (key.control_state & ANY_ALT) &&
         key.virtual_key != VK_MENU;
}

void push_alt(const DecodedKey& key, bool down) {
  INPUT_RECORD event = {};
  event.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& k = event.Event.KeyEvent;
  k.bKeyDown = down;
  k.wRepeatCount = 1;
  k.wVirtualKeyCode = VK_MENU;
  k.wVirtualScanCode = SCAN_ALT;
  k.dwControlKeyState = down ? key.control_state : key.control_state & ~ANY_ALT;
  if (key.control_state & RIGHT_ALT_PRESSED) k.dwControlKeyState |= ENHANCED_KEY;
  posix_console::push_event(event);
}

bool ignored(int signal) {
  struct sigaction action;
  return posix_calls.sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// A key of a classic terminal is both its press and its release. A key whose control character
// the terminal driver would have turned into a signal is no key: it raises that signal, unless
// ignored, with the terminal given classic keys first for whoever reads it next (a resume
// brings the protocol back once the process has the terminal again).
void push_key(const DecodedKey& key) {
  if (const int signal = keyboard_protocol_signal(key)) {
    if (ignored(signal)) return;
    keyboard_protocol_leave();
    posix_calls.kill(0, signal);  // the driver signals the whole foreground process group
    return;
  }
  const bool alt_stroke = brings_alt_stroke(key);
  if (alt_stroke) push_alt(key, true);
  INPUT_RECORD event = {};
  event.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& k = event.Event.KeyEvent;
  k.wRepeatCount = 1;
  k.wVirtualKeyCode = key.virtual_key;
  k.wVirtualScanCode = key.scan_code;
  k.uChar.AsciiChar = static_cast<CHAR>(console_character(key.character));
  k.dwControlKeyState = key.control_state;
  if (key.stroke != KeyStroke::release) {
    k.bKeyDown = TRUE;
    posix_console::push_event(event);
  }
  if (key.stroke != KeyStroke::press) {
    k.bKeyDown = FALSE;
    posix_console::push_event(event);
  }
  if (alt_stroke) push_alt(key, false);
}

// The C1 controls of a single-byte set are the bytes from 0x80 that stand for them.
TerminalCharset key_charset(TerminalEncoding e) {
  constexpr BYTE C1_FIRST = 0x80, C1_COUNT = 0x20;
  TerminalCharset charset = {.utf8 = e.utf8};
  if (e.utf8 || !e.charset) return charset;
  for (BYTE n = 0; n < C1_COUNT; ++n) {
    const WCHAR ch = charset_char(*e.charset, C1_FIRST + n);
    if (ch >= C1_FIRST && ch < C1_FIRST + C1_COUNT) charset.c1_controls |= std::uint32_t{1} << n;
  }
  return charset;
}

// Decodes while the queue has room for all the events of a key; keeps an unfinished sequence.
// The terminal's answers to the start-up question come among the keys, until the last.
void decode(bool idle) {
  std::size_t used = 0;
  while (used < pending_length &&
         posix_console::pending_events() + MAX_EVENTS_PER_KEY <= posix_console::QUEUE_SIZE) {
    const std::span<const BYTE> rest = {pending + used, pending_length - used};
    if (terminal_question_open()) {
      const ConsumedAnswer a = terminal_question_consume(rest, idle);
      if (a.what == Consumed::incomplete) break;
      used += a.length;
      if (a.what == Consumed::answer) {
        dropping = Dropping::nothing;  // its ESC has ended whatever came before
        continue;
      }
    }
    const DecodeResult r = decode_key(rest, idle, key_bytes, dropping);
    if (r.status == DecodeStatus::need_more) break;
    if (r.status == DecodeStatus::key) {
      push_key(r.key);
      if (since_paint.counting && since_paint.decoded + used + r.length > since_paint.before)
        terminal_question_overdue();
    }
    dropping = r.then;
    used += r.length;
  }
  if (since_paint.counting) since_paint.decoded += used;
  std::memmove(pending, pending + used, pending_length - used);
  pending_length -= used;
}

}  // namespace

void terminal_input_start(int fd, TerminalEncoding encoding, std::span<const BYTE> first) {
  state.input_fd = fd;
  state.encoding = encoding;
  state.reading = fd >= 0;
  key_bytes = key_charset(encoding);
  state.loop_acts = state.reading;
  since_paint = {};
  pending_length = std::min(first.size(), sizeof pending);
  std::copy_n(first.begin(), pending_length, pending);
  dropping = Dropping::nothing;
  last_arrival = now_milliseconds();
  may_have_bytes = true;
}

void terminal_input_arrived() { may_have_bytes = true; }

void terminal_input_painted() {
  if (since_paint.counting || !state.reading || !terminal_question_open()) return;
  int unread = 0;
  if (posix_calls.ioctl(state.input_fd, FIONREAD, &unread) != 0) unread = 0;
  since_paint = {true, pending_length + static_cast<std::size_t>(unread), 0};
}

bool terminal_read_input() {
  if (!state.reading) return true;
  if (may_have_bytes && !read_available()) return false;
  if (pending_length > 0) decode(now_milliseconds() - last_arrival >= ESC_QUIET_MILLISECONDS);
  return true;
}
