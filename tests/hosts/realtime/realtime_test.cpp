#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "hosts/realtime/clock_follower.hpp"
#include "hosts/realtime/period_time.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/realtime/view_geometry.hpp"

namespace plonk {
namespace {

constexpr double kPeriodsPerSecond = 1193182.0 / 2048.0;

TEST(SdlPeriodTime, InstantsAreExactAndInvert) {
  EXPECT_EQ(PeriodToNanos(0), 0);
  EXPECT_EQ(PeriodToNanos(1), 1716418);  // 2048e9 / 1193182, rounded down
  EXPECT_EQ(PeriodToNanos(1193182), 2048'000'000'000);
  // Ten years of periods neither overflow nor drift.
  const std::int64_t tenYears = 10LL * 365 * 24 * 3600 * 1193182 / 2048;
  for (const std::int64_t n : {std::int64_t{1}, std::int64_t{31}, std::int64_t{583},
                               std::int64_t{1193181}, std::int64_t{1193183}, tenYears}) {
    SCOPED_TRACE(n);
    const std::int64_t t = PeriodToNanos(n);
    EXPECT_GT(t, PeriodToNanos(n - 1));
    EXPECT_EQ(FirstPeriodAtOrAfter(t), n);
    EXPECT_EQ(FirstPeriodAtOrAfter(t - 1), n);
    EXPECT_EQ(FirstPeriodAtOrAfter(t + 1), n + 1);
    EXPECT_NEAR(NanosToPeriods(t), static_cast<double>(n), 1e-3);
  }
  EXPECT_EQ(tenYears / 1193182 * 2048'000'000'000, PeriodToNanos(tenYears / 1193182 * 1193182));
  EXPECT_EQ(FirstPeriodAtOrAfter(-5), 0);
}

// Simulates a 48 kHz device with 512-frame blocks whose clock runs at `speed` times the real
// rate, asking for `burst` blocks at a time, behind a game clock with the real host's latency.
struct Simulation {
  int jumps = 0;
  double worstAhead = -1e9;  // how far the sound got ahead of the game's clock, in periods
  double worstLag = 0;       // how far it fell behind its target once settled
  double worstNudge = 0;     // the largest rate change once settled
};

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kLatency = 2.0 * kBlock / kRate * kPeriodsPerSecond;

Simulation SimulateDevice(double speed, double seconds, int burst) {
  const double nominal = kPeriodsPerSecond / kRate;
  ClockFollower follower(nominal, kBlock * nominal, kLatency);
  Simulation sim;
  double position = 0;
  const int blocks = static_cast<int>(seconds * kRate / kBlock);
  for (int k = 0; k < blocks; ++k) {
    const double now = (k / burst) * burst * kBlock / (kRate * speed);
    const double game = now * kPeriodsPerSecond;
    const double target = game - kLatency;
    const ClockFollower::Step step = follower.Follow(target, position);
    if (step.jump) {
      if (k > 0) ++sim.jumps;
      position = step.position;
    }
    sim.worstAhead = std::max(sim.worstAhead, position - game);
    if (now > 20) {
      sim.worstLag = std::max(sim.worstLag, target - position);
      sim.worstNudge = std::max(sim.worstNudge, std::abs(step.periodsPerSample / nominal - 1));
    }
    position += kBlock * step.periodsPerSample;
  }
  return sim;
}

TEST(SdlClockFollower, FollowsASlightlyWrongDeviceClockWithoutJumping) {
  for (const double speed : {0.997, 1.0, 1.002}) {
    SCOPED_TRACE(speed);
    const Simulation sim = SimulateDevice(speed, 120, 1);
    EXPECT_EQ(sim.jumps, 0);
    // The rate makes up for the device's error and no more.
    EXPECT_LE(sim.worstNudge, std::abs(1 - speed) + 0.0005);
    EXPECT_LT(sim.worstLag, 2.0);
    EXPECT_LT(sim.worstAhead, 0.0);
  }
}

TEST(SdlClockFollower, NeverRunsAheadOfTheGameEvenWithAFastDevice) {
  // A device far off (like SDL's disk writer, which paces itself in whole milliseconds) cannot
  // be followed by nudging: the sound jumps now and then, but it never passes the game's clock
  // (it would miss the start of the tone just queued) and never falls far behind.
  for (const double speed : {0.95, 0.99, 1.01, 1.05}) {
    SCOPED_TRACE(speed);
    const Simulation sim = SimulateDevice(speed, 60, 1);
    EXPECT_GT(sim.jumps, 0);
    EXPECT_LT(sim.worstAhead, 0.0);
    EXPECT_LT(sim.worstLag, 0.1 * kPeriodsPerSecond);
  }
}

TEST(SdlClockFollower, AnchorsAtTheStartAndJumpsAfterAStall) {
  ClockFollower follower(kPeriodsPerSecond / kRate, 6.2, kLatency);
  EXPECT_TRUE(follower.Follow(100, 0).jump);
  EXPECT_FALSE(follower.Follow(106, 105.8).jump);
  const ClockFollower::Step stall = follower.Follow(1000, 111.6);
  EXPECT_TRUE(stall.jump);
  EXPECT_EQ(stall.position, 1000);
}

TEST(SdlToneSchedule, CutAndSnapshotKeepWhatStillSounds) {
  ToneSchedule schedule;
  schedule.Add({0, 1, 82, 650});
  schedule.Add({80, 83, 33, 37});
  schedule.Add({110, 116, 6, 30000});
  std::array<ToneRecord, ToneSchedule::kCapacity> out{};

  ASSERT_EQ(schedule.Snapshot(0.5, out), 3u);
  // Cutting at 100 ends the sounding tone there and drops the one not yet started.
  schedule.Cut(100);
  ASSERT_EQ(schedule.Snapshot(90, out), 1u);
  EXPECT_EQ(out[0].start, 83);
  EXPECT_EQ(out[0].End(), 100);
  // Tones that ended before the position go (the first one, long past).
  EXPECT_EQ(schedule.Snapshot(200, out), 0u);

  // A full ring gives up its oldest records.
  for (int i = 0; i < 70; ++i)
    schedule.Add({i, 1000 + i, 1, 440});
  ASSERT_EQ(schedule.Snapshot(0, out), ToneSchedule::kCapacity);
  EXPECT_EQ(out[0].start, 1006);
  EXPECT_EQ(out[ToneSchedule::kCapacity - 1].start, 1069);
}

TEST(SdlViewGeometry, WindowAndPictureSizes) {
  EXPECT_EQ(InitialScale(1280, 1024), 3);  // 960x720
  EXPECT_EQ(InitialScale(1920, 1080), 3);
  EXPECT_EQ(InitialScale(3840, 2160), 7);
  EXPECT_EQ(InitialScale(640, 480), 1);
  // A --scale larger than the desktop: the largest that fits, and 1 on the smallest.
  EXPECT_EQ(FittingScale(8, 1280, 1024), 4);  // 1280x960
  EXPECT_EQ(FittingScale(3, 1280, 1024), 3);
  EXPECT_EQ(FittingScale(8, 1920, 1050), 4);  // a panel takes some of 1080
  EXPECT_EQ(FittingScale(2, 300, 200), 1);
  EXPECT_EQ(Letterbox(960, 720), (ViewRect{0, 0, 960, 720}));
  EXPECT_EQ(Letterbox(1920, 1080), (ViewRect{240, 0, 1440, 1080}));
  EXPECT_EQ(Letterbox(800, 1000), (ViewRect{0, 200, 800, 600}));
  EXPECT_EQ(UpscaleFactor(320, 960, 4096), 3);
  EXPECT_EQ(UpscaleFactor(200, 720, 4096), 4);
  EXPECT_EQ(UpscaleFactor(320, 8000, 4096), 12);
}

// The watching progress bar stays in the border, clear of the picture, or is not drawn.
TEST(SdlViewGeometry, ProgressBarInTheLetterbox) {
  struct Case {
    int width, height;
    double fraction;
    ViewRect track, filled;
  };
  const Case cases[] = {
      {960, 720, 0.5, {}, {}},                                           // no border
      {960, 722, 0.5, {}, {}},                                           // one too thin
      {800, 1000, 0.25, {0, 800 + 97, 800, 6}, {0, 897, 200, 6}},        // below, at most 6 thick
      {800, 612, 1.0, {0, 608, 800, 2}, {0, 608, 800, 2}},               // a 6-pixel border
      {1920, 1080, 0.5, {1680 + 117, 0, 6, 1080}, {1797, 540, 6, 540}},  // up the right side
      {1920, 1080, -3.0, {1797, 0, 6, 1080}, {1797, 1080, 6, 0}},
  };
  for (const Case& c : cases) {
    const ProgressBar bar = LetterboxBar(c.width, c.height, c.fraction);
    EXPECT_EQ(bar.track, c.track) << c.width << "x" << c.height;
    EXPECT_EQ(bar.filled, c.filled) << c.width << "x" << c.height;
    const ViewRect view = Letterbox(c.width, c.height);
    const bool overlaps = bar.track.w > 0 && bar.track.x < view.x + view.w &&
                          view.x < bar.track.x + bar.track.w && bar.track.y < view.y + view.h &&
                          view.y < bar.track.y + bar.track.h;
    EXPECT_FALSE(overlaps) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace plonk
