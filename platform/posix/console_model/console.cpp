// The console's screen buffer and input queue, and the console requests on them.
#include "platform/posix/console_model/console_model.h"
#include "platform/posix/os/os.h"

namespace {

using namespace posix_console;

// The state behind the console requests. Until attach_model sets attached, the handle checks
// refuse each request and the console code page getters give 0, while GetACP already answers from
// the default here.
struct Console {
  bool attached = false;
  COORD size{};
  SMALL_RECT window{};
  COORD cursor{};
  WORD attribute = DEFAULT_ATTRIBUTE;
  UINT output_codepage = DEFAULT_CONSOLE_CODEPAGE, input_codepage = DEFAULT_CONSOLE_CODEPAGE;
  UINT ansi_codepage = DEFAULT_ANSI_CODEPAGE;
};

Console the_console;
// Only the pointer is kept, so the watcher must live for as long as it is set.
const ConsoleWatcher* watcher = nullptr;

void rows_changed(int top, int bottom) {
  if (watcher && watcher->rows_changed) watcher->rows_changed(top, bottom);
}
void operation_ended() {
  if (watcher && watcher->operation_ended) watcher->operation_ended();
}
void input_wanted() {
  if (watcher && watcher->input_wanted) watcher->input_wanted();
}
// Rows lie packed one after another at the current width, not at a fixed stride, so an index has a
// meaning only together with size.X.
CHAR_INFO cells[posix_console::MAX_CELLS];
CHAR_INFO scratch[posix_console::MAX_CELLS];  // the source rectangle while it moves

INPUT_RECORD queue[QUEUE_SIZE];
// The queue is a ring: queue_head is the oldest event and the next free slot is queue_count places
// on, modulo QUEUE_SIZE. With the head at 4095 and 2 events waiting, the next goes to slot 1.
std::size_t queue_head, queue_count;
std::size_t character_request_count;

// Passes only a known handle of the wanted kind while the console is attached. The error is
// recorded here, so callers just return FALSE.
bool is_kind(HANDLE handle, HandleKind kind) {
  PosixHandle* h = posix_handle(handle);
  if (h && h->kind == kind && the_console.attached) return true;
  posix_set_last_error(ERROR_INVALID_HANDLE);
  return false;
}

bool screen(HANDLE handle) { return is_kind(handle, HandleKind::console_screen); }

// Coordinates are signed, so negative ones must be refused before they are turned into an unsigned
// cell index.
bool inside(COORD c) {
  return c.X >= 0 && c.Y >= 0 && c.X < the_console.size.X && c.Y < the_console.size.Y;
}

BOOL invalid_parameter() {
  posix_set_last_error(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// No bounds check: callers must pass coordinates within the buffer. At width 80, column 5 of row 2
// is cell 165.
CHAR_INFO& at(int x, int y) { return cells[static_cast<std::size_t>(y) * the_console.size.X + x]; }

// Applies put to count cells from c on, row after row, stopping at the end of the buffer.
template <typename Put>
BOOL run_of_cells(HANDLE handle, COORD c, DWORD count, LPDWORD done, Put put) {
  *done = 0;
  if (!screen(handle)) return FALSE;
  if (!inside(c)) return invalid_parameter();
  std::size_t index = static_cast<std::size_t>(c.Y) * the_console.size.X + c.X;
  const std::size_t end = static_cast<std::size_t>(the_console.size.X) * the_console.size.Y;
  // Reaching the end of the buffer is still a success; the caller sees from done that fewer cells
  // were written.
  for (; *done < count && index < end; ++*done, ++index) put(cells[index], *done);
  // The index has already passed the last cell written, hence the 1 taken off. At width 80, 5
  // cells from column 78 of row 0 end at cell 82, so rows 0 to 1 are reported. With nothing
  // written there is no last cell, so nobody is told.
  if (*done > 0) rows_changed(c.Y, static_cast<int>((index - 1) / the_console.size.X));
  return TRUE;
}

// CHAR may be signed; the cast keeps bytes from 0x80 up as 128 to 255 for the code page lookup.
WCHAR output_char(CHAR c) {
  return codepage_char(the_console.output_codepage, static_cast<BYTE>(c));
}

// Edges are inclusive. Rectangles that do not meet give a left edge beyond the right or a top
// below the bottom, which callers take as empty and contains never matches.
SMALL_RECT intersect(SMALL_RECT a, SMALL_RECT b) {
  auto max = [](SHORT p, SHORT q) { return p > q ? p : q; };
  auto min = [](SHORT p, SHORT q) { return p < q ? p : q; };
  return {max(a.Left, b.Left), max(a.Top, b.Top), min(a.Right, b.Right), min(a.Bottom, b.Bottom)};
}

bool contains(SMALL_RECT r, int x, int y) {
  return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

}  // namespace

bool posix_console::attach_model(const Settings& s, ConsoleHandles handles) {
  // The signs are tested first because a negative size cast to size_t would become huge. 1024 by
  // 1024 is exactly MAX_CELLS and still fits. A refusal leaves the console as it was.
  if (s.width <= 0 || s.height <= 0 ||
      static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) > MAX_CELLS)
    return false;
  the_console.attached = true;
  the_console.size = {s.width, s.height};
  the_console.window = s.window;
  the_console.cursor = {s.window.Left, s.window.Top};
  the_console.attribute = s.attribute;
  the_console.output_codepage = s.output_codepage;
  the_console.input_codepage = s.input_codepage;
  the_console.ansi_codepage = s.ansi_codepage;
  for (std::size_t i = 0; i < static_cast<std::size_t>(s.width) * s.height; ++i)
    cells[i] = CHAR_INFO{{u' '}, s.attribute};
  queue_head = queue_count = 0;
  character_request_count = 0;
  // A handle not chosen goes back to being a plain file, even if an earlier attach made it the
  // console, so WriteFile then sends its bytes to the descriptor.
  auto kind = [](bool console, HandleKind k) { return console ? k : HandleKind::file; };
  posix_std_handle(0).kind = kind(handles.input, HandleKind::console_input);
  posix_std_handle(1).kind = kind(handles.output, HandleKind::console_screen);
  posix_std_handle(2).kind = kind(handles.error, HandleKind::console_screen);
  return true;
}

bool posix_console::attached() { return the_console.attached; }

void posix_console::watch(const ConsoleWatcher* w) { watcher = w; }

CHAR_INFO posix_console::cell(int x, int y) { return at(x, y); }
COORD posix_console::size() { return the_console.size; }
COORD posix_console::cursor() { return the_console.cursor; }
UINT posix_console::output_codepage() { return the_console.output_codepage; }
std::size_t posix_console::character_requests() { return character_request_count; }

bool posix_console::push_event(const INPUT_RECORD& event) {
  if (queue_count == QUEUE_SIZE) return false;
  queue[(queue_head + queue_count++) % QUEUE_SIZE] = event;
  return true;
}

std::size_t posix_console::pending_events() { return queue_count; }

BOOL GetConsoleScreenBufferInfo(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO* info) {
  if (!screen(h)) return FALSE;
  // The window's edges are inclusive: 0 to 79 is 80 columns. The largest window reported is simply
  // the current one.
  const SHORT max_x = static_cast<SHORT>(the_console.window.Right - the_console.window.Left + 1);
  const SHORT max_y = static_cast<SHORT>(the_console.window.Bottom - the_console.window.Top + 1);
  *info = {the_console.size,
           the_console.cursor,
           the_console.attribute,
           the_console.window,
           {max_x, max_y}};
  return TRUE;
}

// The console device ends every operation by setting the cursor: a watcher shows it then.
BOOL SetConsoleCursorPosition(HANDLE h, COORD position) {
  if (!screen(h)) return FALSE;
  if (!inside(position)) return invalid_parameter();
  // The cursor is stored before the watcher is told, so that it finds the new position; a refused
  // position neither moves the cursor nor tells anyone.
  the_console.cursor = position;
  operation_ended();
  return TRUE;
}

BOOL WriteConsoleOutputCharacterA(HANDLE h, LPCSTR chars, DWORD n, COORD c, LPDWORD done) {
  // Counted before any check, so refused requests count too.
  ++character_request_count;
  return run_of_cells(h, c, n, done, [&](CHAR_INFO& cell, DWORD i) {
    cell.Char.UnicodeChar = output_char(chars[i]);
  });
}

BOOL WriteConsoleOutputAttribute(HANDLE h, const WORD* attributes, DWORD n, COORD c, LPDWORD done) {
  return run_of_cells(h, c, n, done,
                      [&](CHAR_INFO& cell, DWORD i) { cell.Attributes = attributes[i]; });
}

BOOL FillConsoleOutputCharacterA(HANDLE h, CHAR ch, DWORD n, COORD c, LPDWORD done) {
  const WCHAR u = output_char(ch);
  return run_of_cells(h, c, n, done, [&](CHAR_INFO& cell, DWORD) { cell.Char.UnicodeChar = u; });
}

BOOL FillConsoleOutputAttribute(HANDLE h, WORD attribute, DWORD n, COORD c, LPDWORD done) {
  return run_of_cells(h, c, n, done, [&](CHAR_INFO& cell, DWORD) { cell.Attributes = attribute; });
}

// The source rectangle (cut to the buffer) moves to the destination; the source cells it does
// not cover are filled. Only cells inside the clip rectangle (and the buffer) change. An empty
// source with a clip rectangle brings nothing into the clip, so all of it is filled: removing
// the only line of a window one row high leaves that row blank.
BOOL ScrollConsoleScreenBufferA(HANDLE h, const SMALL_RECT* scroll, const SMALL_RECT* clip,
                                COORD destination, const CHAR_INFO* fill) {
  if (!screen(h)) return FALSE;
  const SMALL_RECT buffer = {0, 0, static_cast<SHORT>(the_console.size.X - 1),
                             static_cast<SHORT>(the_console.size.Y - 1)};
  // The source is cut to the buffer, but the shift below is taken from the uncut rectangle, so the
  // cut does not displace the rest. Scrolling from row -1 to row 0 still moves row 0 to row 1.
  const SMALL_RECT source = intersect(*scroll, buffer);
  const bool empty = source.Left > source.Right || source.Top > source.Bottom;
  // Without a clip the limit would be the whole buffer, and an empty source would blank all of it.
  if (empty && !clip) return invalid_parameter();
  const SMALL_RECT limit = clip ? intersect(*clip, buffer) : buffer;
  const int dx = destination.X - scroll->Left, dy = destination.Y - scroll->Top;
  const int w = source.Right - source.Left + 1;
  // The whole source is copied out first because it may overlap the destination; moving in place
  // could read cells already overwritten.
  for (int y = source.Top; y <= source.Bottom; ++y)
    for (int x = source.Left; x <= source.Right; ++x)
      scratch[(y - source.Top) * w + (x - source.Left)] = at(x, y);

  CHAR_INFO blank = {{output_char(fill->Char.AsciiChar)}, fill->Attributes};
  for (int y = limit.Top; y <= limit.Bottom; ++y)
    for (int x = limit.Left; x <= limit.Right; ++x) {
      // Works back from each target cell to the one it would come from. Moving rows 1 to 24 of a
      // 25-row buffer up by one gives dy = -1: row 0 takes row 1, while row 24 would need row 25,
      // which is outside the source, and being vacated itself it is filled. Cells in neither place
      // stay as they are.
      const int sx = x - dx, sy = y - dy;
      if (contains(source, sx, sy))
        at(x, y) = scratch[(sy - source.Top) * w + (sx - source.Left)];
      else if (empty || contains(source, x, y))
        at(x, y) = blank;
    }
  rows_changed(limit.Top, limit.Bottom);
  return TRUE;
}

UINT GetConsoleOutputCP() { return the_console.attached ? the_console.output_codepage : 0; }

BOOL SetConsoleOutputCP(UINT codepage) {
  if (!the_console.attached) {
    posix_set_last_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!codepage_known(codepage)) return invalid_parameter();
  // Cells hold Unicode characters already converted, so a new code page affects later writes only,
  // not the text on the screen.
  the_console.output_codepage = codepage;
  return TRUE;
}

UINT GetConsoleCP() { return the_console.attached ? the_console.input_codepage : 0; }

UINT GetACP() { return the_console.ansi_codepage; }

// A watcher shows the screen and brings its input first: the caller is about to wait for input.
BOOL GetNumberOfConsoleInputEvents(HANDLE h, LPDWORD count) {
  *count = 0;
  // Done before the handle is checked, so the watcher is told even when the request is then
  // refused.
  operation_ended();
  if (!is_kind(h, HandleKind::console_input)) return FALSE;
  // Must come before the count is taken, so that events the watcher pushes during this call are
  // included.
  input_wanted();
  *count = static_cast<DWORD>(queue_count);
  return TRUE;
}

// Takes up to n of the waiting events; with none waiting it gives none rather than block.
BOOL ReadConsoleInputA(HANDLE h, INPUT_RECORD* records, DWORD n, LPDWORD done) {
  *done = 0;
  if (!is_kind(h, HandleKind::console_input)) return FALSE;
  for (; *done < n && queue_count > 0; ++*done, --queue_count) {
    records[*done] = queue[queue_head];
    queue_head = (queue_head + 1) % QUEUE_SIZE;
  }
  return TRUE;
}
