#include "hosts/sdl/window/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace plonk {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Without vsync a picture goes out at once unless the last one went less than half a refresh
// interval ago (8.3 ms at 60 Hz), and the event wait ends when it is due.
TEST(FramePacer, ShowsAPictureAtOnceUnlessTheLastWentWithinHalfARefresh) {
  const FramePacer::Clock::time_point start{std::chrono::seconds(100)};
  FramePacer pacer(false, 60);
  EXPECT_TRUE(pacer.Due(start));
  EXPECT_EQ(pacer.MillisToNext(start), 0);
  pacer.Presented(start);
  EXPECT_FALSE(pacer.Due(start + milliseconds(8)));
  EXPECT_EQ(pacer.MillisToNext(start + milliseconds(3)), 6);  // 5.33 ms left, rounded up
  EXPECT_TRUE(pacer.Due(start + microseconds(8334)));
  // A picture after a quiet spell is not held back by the slots it missed.
  pacer.Presented(start + milliseconds(10));
  EXPECT_TRUE(pacer.Due(start + milliseconds(500)));
  EXPECT_EQ(pacer.MillisToNext(start + milliseconds(500)), 0);
}

TEST(FramePacer, WithVsyncThePresentItselfWaits) {
  const FramePacer::Clock::time_point start{std::chrono::seconds(100)};
  FramePacer pacer(true, 60);
  pacer.Presented(start);
  EXPECT_TRUE(pacer.Due(start));
  EXPECT_EQ(pacer.MillisToNext(start), 0);
}

}  // namespace
}  // namespace plonk
