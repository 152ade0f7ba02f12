// The single-byte code pages the console knows: each byte stands for one Unicode character.
#pragma once

#include "platform/win32.h"

bool codepage_known(UINT codepage);

// The character of byte in codepage; the lower half is ASCII in every one of them.
WCHAR codepage_char(UINT codepage, BYTE byte);

// The byte of character ch in codepage, or false when the code page has none for it.
bool codepage_byte(UINT codepage, WCHAR ch, BYTE& byte);
