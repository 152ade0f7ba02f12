// The product dialogue: two numbers read, multiplied in the 80-bit format, the product shown.
#include "console/crt.h"
#include "dialogue/dialogue.h"
#include "float80/float80.h"
#include "lifecycle/lifecycle.h"
#include "realtext/real_text.h"
#include "textio/textrec.h"

namespace product {

double NUMBER1, NUMBER2, REZ;

namespace {

// The texts in the DOS Cyrillic code page; they are written as these bytes.
const ShortString<17> PROMPT1("\x82\xA2\xA5\xA4\xA8\xE2\xA5 1-\xA5 \xE7\xA8\xE1\xAB\xAE");
const ShortString<17> PROMPT2("\x82\xA2\xA5\xA4\xA8\xE2\xA5 2-\xA5 \xE7\xA8\xE1\xAB\xAE");
const ShortString<10> RESULT("\x90\xA5\xA7\xE3\xAB\xEC\xE2\xA0\xE2 ");

// The product as a double with four decimals; its text is always wider than the field.
constexpr std::int32_t PRODUCT_DECIMALS = 4;
constexpr std::int32_t PRODUCT_WIDTH = 4;

}  // namespace

void main() {
  INITIALIZEUNITS();
  CLRSCR();

  WRITESTRING(0, OUTPUT, PROMPT1);
  IOCHECK();
  WRITELINEEND(OUTPUT);
  IOCHECK();
  float80::Extended t = READREAL(INPUT);
  IOCHECK();
  NUMBER1 = static_cast<double>(t);
  READEND(INPUT);
  IOCHECK();

  WRITESTRING(0, OUTPUT, PROMPT2);
  IOCHECK();
  WRITELINEEND(OUTPUT);
  IOCHECK();
  t = READREAL(INPUT);
  IOCHECK();
  NUMBER2 = static_cast<double>(t);
  READEND(INPUT);
  IOCHECK();

  // Rounded twice: to the 64-bit significand by the multiplication, then to double.
  float80::Extended product = float80::Extended(NUMBER2);
  product = product * float80::Extended(NUMBER1);
  REZ = static_cast<double>(product);

  WRITESTRING(0, OUTPUT, RESULT);
  IOCHECK();
  WRITEREAL(REALTYPE_DOUBLE, PRODUCT_DECIMALS, PRODUCT_WIDTH, OUTPUT, float80::Extended(REZ));
  IOCHECK();
  WRITELINEEND(OUTPUT);
  IOCHECK();

  READLINEEND(INPUT);
  IOCHECK();
  READLINEEND(INPUT);
  IOCHECK();
  DO_EXIT();
}

}  // namespace product
