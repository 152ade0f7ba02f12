/* The least C program doing the product's job over pipes: the two prompts, two numbers read, the
   product with four decimals. The yardstick for what the job itself costs beyond a process. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "support/dialogue_texts.h"

static const char prompt1[] = DIALOGUE_PROMPT1 "\r\n";
static const char prompt2[] = DIALOGUE_PROMPT2 "\r\n";
static const char result[] = DIALOGUE_RESULT;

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
