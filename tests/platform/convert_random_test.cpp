/*
 * Checks number conversion, the two error messages and the random generator against known values.
 * Rounding is tried on hand-picked ties and then on a large repeatable set compared with the
 * standard library. The generator is pinned by its first outputs, its range and its reseeding, and
 * those tests depend on the order of calls because each draw changes the seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/convert.hpp"
#include "platform/errors.hpp"
#include "platform/random.hpp"

namespace plonk {
namespace {

TEST(Convert, FloorAndTruncateDifferBelowZero) {
  EXPECT_EQ(Floor(-2.5), -3.0);
  EXPECT_EQ(Truncate(-2.5), -2.0);
  EXPECT_EQ(Floor(2.5), 2.0);
  EXPECT_EQ(Truncate(2.5), 2.0);
  EXPECT_EQ(Floor(-3.0), -3.0);
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. At the lower edge -32768.5 goes
// to -32768 and still fits in 16 bits.
TEST(Convert, RoundToIntegerTiesGoToEven) {
  struct Case {
    double in;
    int out;
  };
  const Case cases[] = {
      {0.5, 0},         {1.5, 2},     {2.5, 2},         {3.5, 4},           {-0.5, 0},
      {-1.5, -2},       {-2.5, -2},   {0.49999, 0},     {0.50001, 1},       {-0.6, -1},
      {100.5, 100},     {101.5, 102}, {32767.4, 32767}, {-32768.5, -32768}, {-32768.0, -32768},
      {32766.5, 32766}, {7.0, 7},     {-0.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundToInteger(c.in), c.out) << c.in;
}

// Against the FPU's own ties-to-even (the default rounding mode): halves, near-halves and
// arbitrary fractions of both signs, whole numbers, and the far range where all are whole.
TEST(Convert, RoundHalfEvenAgreesWithTheFpuEverywhere) {
  std::vector<double> values;
  for (int whole = -70; whole <= 70; ++whole) {
    for (double fraction : {0.0, 0.25, 0.5, 0.75, 0.4999999999999999, 0.5000000000000001}) {
      values.push_back(whole + fraction);
      values.push_back(-(whole + fraction));
    }
  }
  // A fixed start makes the sequence the same on each run; the unsigned multiplication wraps by
  // design.
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2^53.
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    // The first spread, about 35000 either way, crosses both 16-bit limits. The second reaches
    // 5e16, where neighbouring doubles are whole numbers apart.
    values.push_back((unit - 0.5) * 70000.0);
    values.push_back((unit - 0.5) * 1e17);
  }
  for (double x : values) {
    ASSERT_EQ(RoundHalfEven(x), std::nearbyint(x)) << x;
    // The limit applies to the rounded value, not to x: 32767.4 is allowed, while 32767.5 would
    // round to 32768.
    if (std::nearbyint(x) >= -32768.0 && std::nearbyint(x) <= 32767.0) {
      ASSERT_EQ(RoundToInteger(x), static_cast<int>(std::nearbyint(x))) << x;
    }
  }
}

TEST(Convert, RoundToIntegerOutsideSixteenBitsIsOverflow) {
  const double bad[] = {32767.5,
                        32768.0,
                        -32768.6,
                        -32769.0,
                        1e300,
                        -1e300,
                        std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  for (double x : bad) {
    try {
      RoundToInteger(x);
      ADD_FAILURE() << "no error for " << x;
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "Overflow") << x;
    }
  }
}

TEST(Errors, MessagesAreThePlayersOwn) {
  try {
    IllegalFunctionCall();
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Illegal function call");
  }
  try {
    OverflowError();
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Overflow");
  }
}

TEST(Random, FirstValuesFromTheStartingSeed) {
  Random random;
  EXPECT_EQ(random.Seed(), 327680u);
  EXPECT_EQ(random.NextRandom(), 11837123.0f / 16777216.0f);
  EXPECT_EQ(random.NextRandom(), 8949370.0f / 16777216.0f);
  EXPECT_EQ(random.NextRandom(), 9722709.0f / 16777216.0f);
  // The seed is the numerator of the last value: each draw returns the new 24-bit seed divided by
  // 2^24.
  EXPECT_EQ(random.Seed(), 9722709u);
  Random again;
  EXPECT_NEAR(again.NextRandom(), 0.7055475f, 1e-7f);
  EXPECT_NEAR(again.NextRandom(), 0.5334240f, 1e-7f);
  EXPECT_NEAR(again.NextRandom(), 0.5795186f, 1e-7f);
}

// A 24-bit seed fits a float exactly, so even the largest, 16777215, divides to a value below 1
// without rounding up.
TEST(Random, ValuesStayBelowOne) {
  Random random;
  for (int i = 0; i < 100000; ++i) {
    const float value = random.NextRandom();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    ASSERT_LT(random.Seed(), 16777216u);
  }
}

// The two high words are XORed into the upper 16 bits of the seed: 0x1810 ^ 0x40E5 = 0x58F5, and
// the kept byte 0x55 makes 0x58F555. For 0.0 both words are zero and only the low byte remains.
TEST(Random, SeedRandomKeepsLowByteAndMixesHighWords) {
  struct Case {
    double value;
    std::uint32_t seed;  // from the seed 9722709 (low byte 0x55)
  };
  // 43200.5 is 0x40E5181000000000: w2 0x1810, w3 0x40E5.
  const Case cases[] = {{43200.5, 0x58F555}, {1.0, 0x3FF055}, {-2.75, 0xC00655}, {0.0, 0x55}};
  for (const Case& c : cases) {
    Random random;
    // Three draws bring the generator to 9722709, the seed the cases start from.
    for (int i = 0; i < 3; ++i)
      random.NextRandom();
    random.SeedRandom(c.value);
    EXPECT_EQ(random.Seed(), c.seed) << c.value;
  }
}

}  // namespace
}  // namespace plonk
