// WriteFile on a console screen buffer: the console's own sequential write.
#pragma once

#include "platform/win32.h"

// Places the bytes at the console cursor in the console's attribute: CR goes to column 0, LF to
// the start of the next row, BS back one column, BEL does nothing; a row wraps at the buffer's
// right edge and the buffer scrolls up at its bottom. The cursor ends after the last byte.
BOOL posix_console_write(HANDLE screen, LPCVOID bytes, DWORD count, LPDWORD written);

// The bytes that the sequential write acts on instead of placing them: CR, LF, BS and BEL.
bool posix_console_control(char c);
