// The real types' stored bytes, least significant first on every processor: a value read from
// its bytes is the value they stand for, and a value stored gives those bytes back.
#include <gtest/gtest.h>

#include "float80/float80.h"

namespace {

using float80::Extended;

struct StoredCase {
  const char* what;
  double value;  // exact in every type below
  float80::Stored extended;
  float80::StoredDouble as_double;
  float80::StoredSingle as_single;
};

const StoredCase CASES[] = {
    {"one",
     1.0,
     {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F},
     {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
     {0, 0, 0x80, 0x3F}},
    {"minus two",
     -2.0,
     {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0},
     {0, 0, 0, 0, 0, 0, 0, 0xC0},
     {0, 0, 0, 0xC0}},
    {"ten",
     10.0,
     {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02, 0x40},
     {0, 0, 0, 0, 0, 0, 0x24, 0x40},
     {0, 0, 0x20, 0x41}},
    {"1.5 + 2^-20 (bits in three bytes)",
     1.5 + 0x1p-20,
     {0, 0, 0, 0, 0, 0x08, 0, 0xC0, 0xFF, 0x3F},
     {0, 0, 0, 0, 0x01, 0, 0xF8, 0x3F},
     {0x08, 0, 0xC0, 0x3F}},
    {"minus zero",
     -0.0,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
     {0, 0, 0, 0, 0, 0, 0, 0x80},
     {0, 0, 0, 0x80}},
};

bool same(Extended a, Extended b) { return float80::stored(a) == float80::stored(b); }

TEST(StoredBytes, EveryRealTypeIsLeastSignificantByteFirst) {
  for (const StoredCase& c : CASES) {
    const Extended value(c.value);
    EXPECT_EQ(float80::stored(value), c.extended) << c.what;
    EXPECT_TRUE(same(float80::from_stored(c.extended), value)) << c.what;
    EXPECT_TRUE(same(float80::from_stored_double(c.as_double), value)) << c.what;
    EXPECT_TRUE(same(float80::from_stored_single(c.as_single), value)) << c.what;
    EXPECT_EQ(float80::stored_double(value), c.as_double) << c.what;
    EXPECT_EQ(float80::stored_single(value), c.as_single) << c.what;
  }
}

// A double read from memory as the processor holds it gives the same value as its stored bytes.
TEST(StoredBytes, ADoubleInMemoryIsTheValueOfItsStoredBytes) {
  for (const StoredCase& c : CASES) {
    const Extended from_memory(c.value);
    EXPECT_EQ(static_cast<double>(float80::from_stored_double(c.as_double)), c.value) << c.what;
    EXPECT_TRUE(same(from_memory, float80::from_stored_double(c.as_double))) << c.what;
  }
}

}  // namespace
