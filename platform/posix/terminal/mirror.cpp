// The mirror: the console's cells and cursor shown on the terminal. What the terminal shows is
// remembered per cell, so a flush sends only the cells that differ, batched into one write, and
// places every character by explicit cursor addressing: the terminal's own wrapping and
// scrolling never come into play, but for the line feeds that carry the earlier screen into the
// terminal's history at the first paint.
#include "platform/posix/terminal/mirror.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/control_bytes.h"
#include "platform/posix/console_model/console_model.h"
#include "platform/posix/os/os.h"
#include "platform/posix/terminal/state.h"

namespace {

// Never a cell's character: what the terminal shows there is not known.
constexpr WCHAR UNKNOWN = 0xFFFF;
constexpr int NOT_KNOWN = -1;

struct Shown {
  WCHAR ch;
  WORD attribute;
};
Shown shown[posix_console::MAX_CELLS];

TerminalState& state = terminal_state;
int visible_width, visible_height;         // the part of the screen buffer the terminal can show
int touched_top = 0, touched_bottom = -1;  // rows changed since the last flush
int at_x = NOT_KNOWN, at_y = NOT_KNOWN;    // the terminal's cursor
int drawn_attribute = NOT_KNOWN;           // the colours the terminal draws with
// Until the program draws or moves the cursor, the terminal's cursor stays where it was.
bool cursor_owned;
COORD start_cursor;
bool earlier_screen_kept;  // what the terminal showed before has gone into its history

using posix_console::DEFAULT_ATTRIBUTE;

// Room for one cursor addressing or colour sequence.
constexpr std::size_t SEQUENCE_SIZE = 16;

constexpr std::size_t OUT_SIZE = 1 << 15;
char out[OUT_SIZE];
std::size_t out_length;

// The bytes that give the terminal back to the shell, built after every flush for a signal
// handler to send. Two copies: the one being built is never the one published, and its bytes
// and length are stored before the index that publishes it, with a signal fence between.
constexpr std::size_t EXIT_SIZE = 2 * SEQUENCE_SIZE;
char exit_bytes[2][EXIT_SIZE];
std::size_t exit_length[2];
volatile std::sig_atomic_t exit_published = 0;

// A failed send is remembered for the flush to tell.
bool send_failed;

void send() {
  send_failed = !posix_write_all(state.screen_fd, out, out_length) || send_failed;
  out_length = 0;
}

void put(const char* bytes, std::size_t length) {
  if (out_length + length > OUT_SIZE) send();
  std::memcpy(out + out_length, bytes, length);
  out_length += length;
}

// SGR with the foreground and background of a console attribute, after a reset of every
// attribute. The console's colour bits are blue 1, green 2, red 4; the terminal's are red 1,
// green 2, blue 4. Intensity gives the bright colours. Grey on black, the attribute 0x07, is the
// terminal's own default colours, which the reset gives.
char* sgr_colours(char* text, WORD attribute) {
  constexpr int FOREGROUND = 30, BACKGROUND = 40, BRIGHT = 60;
  constexpr int DEFAULT_FOREGROUND = 0x07, DEFAULT_BACKGROUND = 0x00;
  constexpr int COLOUR = 0x07, INTENSITY = 0x08, NIBBLE = 0x0F, BACKGROUND_SHIFT = 4;
  auto colour = [&text](int console, int base, int default_colour) {
    if (console == default_colour) return;
    const int c = console & COLOUR;
    const int terminal = ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
    *text++ = ';';
    text = append_decimal(text, base + terminal + (console & INTENSITY ? BRIGHT : 0));
  };
  *text++ = static_cast<char>(ESC);
  *text++ = '[';
  *text++ = '0';
  colour(attribute & NIBBLE, FOREGROUND, DEFAULT_FOREGROUND);
  colour((attribute >> BACKGROUND_SHIFT) & NIBBLE, BACKGROUND, DEFAULT_BACKGROUND);
  *text++ = 'm';
  return text;
}

// Cursor addressing to 0-based column x, row y: CSI row ; column H.
char* cursor_to(char* text, int x, int y) {
  *text++ = static_cast<char>(ESC);
  *text++ = '[';
  text = append_decimal(text, y + 1);
  *text++ = ';';
  text = append_decimal(text, x + 1);
  *text++ = 'H';
  return text;
}

// Before the program's first move, what the terminal shows goes up into its history, as the
// terminal's own scrolling carries it there: a line feed for each row of the window, from the row
// the shell left the cursor on, scrolls up every row to that one and no blank row below it. The
// rows scrolled in are new, with no wrap mark from earlier text to join them when copied.
void keep_earlier_screen() {
  earlier_screen_kept = true;
  for (int row = 0; row < visible_height; ++row) put("\n", 1);
}

void move_to(int x, int y) {
  if (!earlier_screen_kept) keep_earlier_screen();
  if (x == at_x && y == at_y) return;
  char text[SEQUENCE_SIZE];
  put(text, static_cast<std::size_t>(cursor_to(text, x, y) - text));
  at_x = x;
  at_y = y;
}

void set_colours(WORD attribute) {
  if (attribute == drawn_attribute) return;
  char text[SEQUENCE_SIZE];
  put(text, static_cast<std::size_t>(sgr_colours(text, attribute) - text));
  drawn_attribute = attribute;
}

Shown& shown_at(int x, int y) {
  return shown[static_cast<std::size_t>(y) * posix_console::size().X + x];
}

// A few cells that the terminal already shows, in the colours it draws with, are shorter sent
// again than stepped over by cursor addressing: the cursor then moves over them by writing them.
void write_over_gap(int x, int y) {
  constexpr int MOST_GAP = 2;  // cells; cursor addressing needs six bytes or more
  if (y != at_y || at_x == NOT_KNOWN || x <= at_x || x - at_x > MOST_GAP) return;
  for (int gap = at_x; gap < x; ++gap) {
    const Shown& s = shown_at(gap, y);
    if (s.ch == UNKNOWN || s.attribute != drawn_attribute) return;
  }
  char bytes[MAX_CHARACTER_BYTES];
  for (; at_x < x; ++at_x) put(bytes, encode_cell(state.encoding, shown_at(at_x, y).ch, bytes));
}

void draw(int x, int y, CHAR_INFO cell) {
  cursor_owned = true;
  if (cell.Attributes == drawn_attribute) write_over_gap(x, y);
  move_to(x, y);
  set_colours(cell.Attributes);
  char bytes[MAX_CHARACTER_BYTES];
  put(bytes, encode_cell(state.encoding, cell.Char.UnicodeChar, bytes));
  shown_at(x, y) = {cell.Char.UnicodeChar, cell.Attributes};
  // After the last column the terminal holds a pending wrap: the next cell is addressed anew.
  at_x = x + 1 < visible_width ? x + 1 : NOT_KNOWN;
}

// A row of which nothing is known is erased first: cheaper than its blanks, and an erased row
// loses the mark of a wrap that earlier text may have left on it, which would join it to the
// next row when the screen is copied.
void erase_row(int y) {
  constexpr char ERASE_LINE[] = "\x1b[2K";
  move_to(0, y);
  set_colours(DEFAULT_ATTRIBUTE);
  put(ERASE_LINE, sizeof ERASE_LINE - 1);
  cursor_owned = true;
  for (int x = 0; x < visible_width; ++x) shown_at(x, y) = {u' ', DEFAULT_ATTRIBUTE};
}

void draw_changed_rows() {
  const int bottom = touched_bottom < visible_height ? touched_bottom : visible_height - 1;
  for (int y = touched_top; y <= bottom; ++y) {
    if (shown_at(0, y).ch == UNKNOWN) erase_row(y);
    for (int x = 0; x < visible_width; ++x) {
      const CHAR_INFO cell = posix_console::cell(x, y);
      const Shown& s = shown_at(x, y);
      if (s.ch != cell.Char.UnicodeChar || s.attribute != cell.Attributes) draw(x, y, cell);
    }
  }
  touched_top = 0;
  touched_bottom = -1;
}

void place_cursor() {
  const COORD c = posix_console::cursor();
  cursor_owned = cursor_owned || c.X != start_cursor.X || c.Y != start_cursor.Y;
  if (!cursor_owned) return;
  const int x = c.X < visible_width ? c.X : visible_width - 1;
  const int y = c.Y < visible_height ? c.Y : visible_height - 1;
  move_to(x, y);
}

bool row_is_blank(int y) {
  for (int x = 0; x < visible_width; ++x)
    if (posix_console::cell(x, y).Char.UnicodeChar != u' ') return false;
  return true;
}

// No attribute of ours, and the cursor at the start of its row, or of the next row when the
// cursor's row shows something: the shell's prompt never lands on the program's text.
void publish_exit_sequence() {
  const int next = 1 - exit_published;
  char* text = exit_bytes[next];
  text = sgr_colours(text, DEFAULT_ATTRIBUTE);
  text = cursor_to(text, 0, at_y);
  if (!row_is_blank(at_y)) {
    *text++ = '\r';
    *text++ = '\n';
  }
  exit_length[next] = static_cast<std::size_t>(text - exit_bytes[next]);
  std::atomic_signal_fence(std::memory_order_release);  // the bytes and length before the index
  exit_published = next;
}

}  // namespace

void mirror_start(int fd, TerminalEncoding encoding) {
  state.screen_fd = fd;
  state.encoding = encoding;
  exit_length[0] = exit_length[1] = 0;
  cursor_owned = false;
  earlier_screen_kept = false;
  start_cursor = posix_console::cursor();
  const COORD size = posix_console::size();
  mirror_resize(size.X, size.Y);
  touched_top = 0;
  touched_bottom = -1;  // only what the program changes is drawn
}

void mirror_resize(int width, int height) {
  const COORD size = posix_console::size();
  visible_width = width < size.X ? width : size.X;
  visible_height = height < size.Y ? height : size.Y;
  mirror_repaint();
}

void mirror_repaint() {
  const COORD size = posix_console::size();
  for (std::size_t i = 0; i < static_cast<std::size_t>(size.X) * size.Y; ++i)
    shown[i] = {UNKNOWN, 0};
  at_x = at_y = drawn_attribute = NOT_KNOWN;
  touched_top = 0;
  touched_bottom = size.Y - 1;
}

void mirror_touch(int top, int bottom) {
  if (state.screen_fd < 0) return;
  if (touched_top > touched_bottom) {
    touched_top = top;
    touched_bottom = bottom;
    return;
  }
  if (top < touched_top) touched_top = top;
  if (bottom > touched_bottom) touched_bottom = bottom;
}

bool mirror_changed() {
  const COORD c = posix_console::cursor();
  return touched_top <= touched_bottom || c.X != at_x || c.Y != at_y;
}

bool mirror_flush() {
  if (state.screen_fd < 0) return true;
  send_failed = false;
  draw_changed_rows();
  place_cursor();
  if (out_length == 0) return !send_failed;
  send();
  publish_exit_sequence();
  return !send_failed;
}

void mirror_send_exit_sequence() {
  if (state.screen_fd < 0) return;
  const int published = exit_published;
  std::atomic_signal_fence(std::memory_order_acquire);
  posix_write_all(state.screen_fd, exit_bytes[published], exit_length[published]);
}
