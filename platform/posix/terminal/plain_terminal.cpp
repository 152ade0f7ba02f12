// The plain terminal: bytes as the console shows them, in the terminal's character set.
#include "platform/posix/terminal/plain_terminal.h"

#include "platform/posix/console_model/console_model.h"
#include "platform/posix/terminal/state.h"

void plain_terminal_start(TerminalEncoding encoding) { terminal_state.encoding = encoding; }

std::size_t plain_terminal_text(const char* bytes, std::size_t count, char* out) {
  const UINT codepage = GetACP();
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (posix_console_control(bytes[i]))
      out[length++] = bytes[i];
    else
      length += encode_cell(terminal_state.encoding,
                            codepage_char(codepage, static_cast<BYTE>(bytes[i])), out + length);
  }
  return length;
}
