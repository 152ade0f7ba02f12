// Decimal digits for the sequences and paths the layer writes, signal handlers included.
#include "platform/posix/os/os.h"

char* append_decimal(char* text, long long n) {
  constexpr int BASE = 10, MOST_DIGITS = 20;
  char reversed[MOST_DIGITS];
  int count = 0;
  do reversed[count++] = static_cast<char>('0' + n % BASE);
  while ((n /= BASE) > 0);
  while (count > 0) *text++ = reversed[--count];
  return text;
}
