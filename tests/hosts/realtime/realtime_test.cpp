#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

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

// The timeline's two rules, which the window's and the page's clocks share: a wait 250 ms late
// or less hurries, a later one moves the timeline by all of its lateness; a key-down ends a wait
// at the first period at or after it, never at the wait's first period or past its end.
TEST(SdlPeriodTime, TheStallAndKeyDownRules) {
  EXPECT_EQ(CatchUpNanos(-5), 0);
  EXPECT_EQ(CatchUpNanos(kMaxLagNanos), 0);
  EXPECT_EQ(CatchUpNanos(kMaxLagNanos + 1), kMaxLagNanos + 1);
  const std::int64_t cases[][4] = {
      // now, seen, end, the period
      {100, 100, 200, 101}, {100, 90, 200, 101},       {100, 150, 200, 150},
      {100, 250, 200, 200}, {100, 120, kForever, 120},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyDownPeriod(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}

// Simulates a 48 kHz device with blocks of `block` frames whose clock runs at `speed` times the
// real rate, asking for `burst` blocks back to back, followed as the real host follows it. A
// stall (stallBlocks > 0) holds the audio thread back at stallAt seconds: the device then asks
// for stallBlocks at once, as it refills.
struct Simulation {
  int jumps = 0;                  // once settled: after the first bursts, which anchor the sound
  int backJumps = 0;              // of them, jumps back: periods heard twice
  double worstAhead = -1e9;       // how far a rendered sample got past the game's clock, in periods
  double worstLag = 0;            // how far it fell behind its target once settled
  double worstNudge = 0;          // the largest rate change once settled
  double latency = 0;             // the latency the follower settled on, in periods
  double latencyPeak = 0;         // the highest latency of the run
  double latencyAfterStall = -1;  // 2 s after the stall
  double worstAheadAfterStall = -1e9;  // from then on
};

constexpr int kRate = 48000;

Simulation SimulateDevice(double speed, double seconds, int burst, int block = 512,
                          double stallAt = -1, int stallBlocks = 0) {
  const double nominal = kPeriodsPerSecond / kRate;
  BlockFollower follower(nominal, block);
  Simulation sim;
  double position = 0;
  const int blocks = static_cast<int>(seconds * kRate / block);
  const int stallFirst =
      stallBlocks > 0 ? static_cast<int>(stallAt * kRate / block) / burst * burst : blocks;
  const double settled = stallAt + 2.0;  // the stall forgotten by then
  for (int k = 0; k < blocks; ++k) {
    // The stall's blocks all come at the time of its last burst.
    const int at =
        k >= stallFirst && k < stallFirst + stallBlocks ? stallFirst + stallBlocks - burst : k;
    const double now = (at / burst) * burst * block / (kRate * speed);
    const double game = now * kPeriodsPerSecond;
    const ClockFollower::Step step = follower.Next(game, position);
    if (step.jump) {
      if (now > 0.5) {
        ++sim.jumps;
        if (step.position < position) ++sim.backJumps;
      }
      position = step.position;
    }
    const double end = position + block * step.periodsPerSample;  // the block's last edge
    if (k >= burst) sim.worstAhead = std::max(sim.worstAhead, end - game);
    sim.latencyPeak = std::max(sim.latencyPeak, follower.LatencyPeriods());
    if (stallBlocks > 0 && now >= settled) {
      if (sim.latencyAfterStall < 0) sim.latencyAfterStall = follower.LatencyPeriods();
      sim.worstAheadAfterStall = std::max(sim.worstAheadAfterStall, end - game);
    }
    if (now > 20) {
      const double target = game - follower.LatencyPeriods();
      if (k % burst == 0) sim.worstLag = std::max(sim.worstLag, target - position);
      sim.worstNudge = std::max(sim.worstNudge, std::abs(step.periodsPerSample / nominal - 1));
    }
    position = end;
  }
  sim.latency = follower.LatencyPeriods();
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

// Whatever block the device really has and however many it asks for at once, the sound keeps
// behind the game's clock (a tone is never passed before it is queued) and, in steady play,
// never jumps back (no period heard twice). The first burst tells how long the bursts are: the
// sound is anchored afresh once, at the second. One block at a time keeps the latency of two
// blocks.
TEST(SdlClockFollower, FollowsEveryBlockSizeAndBurst) {
  for (const int block : {512, 1024, 2048, 4096}) {
    for (const int burst : {1, 2, 4}) {
      for (const double speed : {0.999, 1.0, 1.001}) {
        SCOPED_TRACE(testing::Message()
                     << block << " frames, bursts of " << burst << ", speed " << speed);
        const Simulation sim = SimulateDevice(speed, 90, burst, block);
        EXPECT_EQ(sim.backJumps, 0);
        EXPECT_EQ(sim.jumps, 0);
        EXPECT_LT(sim.worstAhead, 0.0);
        EXPECT_NEAR(sim.latency, (burst + 1) * block * kPeriodsPerSecond / kRate, 1e-9);
        EXPECT_LT(sim.worstLag, 2.0);
      }
    }
  }
}

// One stall of the audio thread (the device then asks for many blocks at once) raises the
// latency for that burst, and it comes back to the device's own within 2 s of steady blocks.
TEST(SdlClockFollower, OneStallDoesNotRaiseTheLatencyForGood) {
  struct Row {
    int block;
    int burst;
    int stallBlocks;
  };
  const Row rows[] = {{512, 1, 4}, {512, 1, 8}, {512, 2, 6}, {1024, 1, 5}, {256, 4, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.block << " frames, bursts of " << row.burst
                                    << ", a stall of " << row.stallBlocks << " blocks");
    const Simulation sim = SimulateDevice(1.0, 20, row.burst, row.block, 10.0, row.stallBlocks);
    const double own = (row.burst + 1) * row.block * kPeriodsPerSecond / kRate;
    EXPECT_GT(sim.latencyPeak, own);
    EXPECT_NEAR(sim.latencyAfterStall, own, 1e-9);
    EXPECT_NEAR(sim.latency, own, 1e-9);
    EXPECT_LT(sim.worstAheadAfterStall, 0.0);
  }
}

TEST(SdlClockFollower, NeverRunsAheadOfTheGameEvenWithAFastDevice) {
  // A device far off (like SDL's disk writer, which paces itself in whole milliseconds) cannot
  // be followed by nudging: the sound jumps now and then, but it never passes the game's clock
  // (it would miss the start of the tone just queued) and never falls far behind.
  for (const int burst : {1, 2, 4}) {
    for (const double speed : {0.95, 0.99, 1.01, 1.05}) {
      SCOPED_TRACE(testing::Message() << "bursts of " << burst << ", speed " << speed);
      const Simulation sim = SimulateDevice(speed, 60, burst);
      EXPECT_GT(sim.jumps, 0);
      EXPECT_LT(sim.worstAhead, 0.0);
      EXPECT_LT(sim.worstLag, std::max(0.1, 6.0 * burst * 512 / kRate) * kPeriodsPerSecond);
    }
  }
}

TEST(SdlClockFollower, AnchorsAtTheStartAndJumpsAfterAStall) {
  const double latency = 2.0 * 512 / kRate * kPeriodsPerSecond;
  ClockFollower follower(kPeriodsPerSecond / kRate, 6.2, latency);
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

  // A full list gives up its oldest records.
  constexpr int kMore = static_cast<int>(ToneSchedule::kCapacity) + 6;
  for (int i = 0; i < kMore; ++i)
    schedule.Add({i, 1000 + i, 1, 440});
  ASSERT_EQ(schedule.Snapshot(0, out), ToneSchedule::kCapacity);
  EXPECT_EQ(out[0].start, 1006);
  EXPECT_EQ(out[ToneSchedule::kCapacity - 1].start, 1000 + kMore - 1);
}

// The game thread never waits for the sound: posts that find the ring full wait on its side,
// the oldest giving way once those are full too, and go on with the next post; the reader then
// has the newest tones, as they were posted.
TEST(SdlToneSchedule, AFullRingNeverMakesTheGameWait) {
  ToneSchedule schedule;
  std::array<ToneRecord, ToneSchedule::kCapacity> out{};
  // One slot of the ring stays empty to tell full from empty.
  const int fit = static_cast<int>(ToneSchedule::kRingSize - 1 + ToneSchedule::kCapacity);
  const int posts = fit + 10;
  for (int i = 0; i < posts; ++i)
    schedule.Add({i, i, 1, 440});
  EXPECT_EQ(schedule.Dropped(), 10u);
  schedule.Collect(0);
  schedule.FlushPosts();
  ASSERT_EQ(schedule.Snapshot(0, out), ToneSchedule::kCapacity);
  EXPECT_EQ(out[ToneSchedule::kCapacity - 1].start, posts - 1);
  EXPECT_EQ(out[0].start, posts - static_cast<int>(ToneSchedule::kCapacity));
  EXPECT_EQ(schedule.Dropped(), 10u);

  // One thread on both sides (the page) takes each post as it goes: nothing is dropped, and
  // the list keeps the newest tones.
  ToneSchedule page;
  for (int i = 0; i < posts; ++i) {
    page.Add({i, 10000 + i, 1, 440});
    page.TakePosted();
  }
  EXPECT_EQ(page.Dropped(), 0u);
  ASSERT_EQ(page.Snapshot(0, out), ToneSchedule::kCapacity);
  EXPECT_EQ(out[ToneSchedule::kCapacity - 1].start, 10000 + posts - 1);
}

// One thread posting while another reads, as the game thread and the audio callback do: every
// tone arrives, in order, and a cut reaches the reader after the tones posted before it. The
// game keeps at most a couple of hundred tones ahead of the sound, as the speaker's queue and
// the latency keep it.
TEST(SdlToneSchedule, TheReaderSeesThePostsInOrderWhileTheyCome) {
  ToneSchedule schedule;
  constexpr int kTones = 20000;
  std::atomic<std::int64_t> seen{0};  // the start of the next tone the reader has not seen
  std::thread game([&] {
    for (int i = 0; i < kTones; ++i) {
      while (2 * i - seen.load() > 400)
        std::this_thread::yield();
      schedule.Add({i, 2 * i, 2, 440});
    }
    schedule.Cut(2 * kTones - 1);
  });
  std::array<ToneRecord, ToneSchedule::kCapacity> out{};
  std::int64_t next = 0;
  bool cut = false;
  while (!cut) {
    const std::size_t n = schedule.Snapshot(static_cast<double>(next), out);
    for (std::size_t i = 0; i < n; ++i) {
      if (out[i].start < next) {
        // Seen already; the last tone shows the cut once it comes.
        if (out[i].start == 2 * (kTones - 1)) cut = out[i].length == 1;
        continue;
      }
      ASSERT_EQ(out[i].start, next);
      next += 2;
      if (out[i].start == 2 * (kTones - 1)) cut = out[i].length == 1;
    }
    seen.store(next);
  }
  game.join();
  EXPECT_EQ(next, 2 * kTones);
  EXPECT_EQ(schedule.Dropped(), 0u);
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
