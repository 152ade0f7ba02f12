/* The least C program doing the product's job over pipes: the two prompts, two numbers read, the
   product with four decimals. The yardstick for what the job itself costs beyond a process. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static const char prompt1[] = "\x82\xA2\xA5\xA4\xA8\xE2\xA5 1-\xA5 \xE7\xA8\xE1\xAB\xAE\r\n";
static const char prompt2[] = "\x82\xA2\xA5\xA4\xA8\xE2\xA5 2-\xA5 \xE7\xA8\xE1\xAB\xAE\r\n";
static const char result[] = "\x90\xA5\xA7\xE3\xAB\xEC\xE2\xA0\xE2 ";

int main(void) {
  char input[4096], line[128];
  ssize_t n = read(0, input, sizeof input - 1);
  input[n > 0 ? n : 0] = '\0';
  char* end;
  double a = strtod(input, &end);
  double b = strtod(end, &end);
  int length = snprintf(line, sizeof line, "%s%s%s%.4f\r\n", prompt1, prompt2, result, a * b);
  return write(1, line, (size_t)length) == length ? 0 : 101;
}
