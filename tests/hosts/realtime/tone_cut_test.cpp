#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/realtime/tone_schedule.hpp"
#include "media/wav_writer.hpp"
#include "platform/speaker.hpp"

namespace plonk {
namespace {

struct CutCase {
  const char* name;
  std::vector<ToneRecord> tones;  // queued, start, length, frequency
  std::int64_t at;
  std::vector<ToneRecord> heard;
};

bool Same(const std::vector<ToneRecord>& a, const std::vector<ToneRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].frequency != b[i].frequency)
      return false;
  }
  return true;
}

// One rule for the window's sound and the runner's sound.wav: a cut at C silences the speaker
// at C, so the sounding tone stops there and a tone that would start at C or later never sounds.
TEST(ToneCut, TheRealHostAndTheRunnerHearTheSame) {
  const std::vector<CutCase> cases{
      {"sounding tone ends at the cut", {{0, 10, 6, 440}}, 13, {{0, 10, 3, 440}}},
      {"a tone starting at the cut is dropped",
       {{0, 10, 6, 440}, {12, 16, 6, 880}},
       16,
       {{0, 10, 6, 440}}},
      {"waiting tones are dropped",
       {{0, 10, 6, 440}, {12, 16, 6, 880}, {14, 22, 6, 990}},
       12,
       {{0, 10, 2, 440}}},
      {"a tone over before the cut is kept whole", {{0, 10, 6, 440}}, 30, {{0, 10, 6, 440}}},
      {"a cut at the very start silences everything", {{0, 0, 6, 440}}, 0, {}},
  };
  for (const CutCase& c : cases) {
    ToneSchedule schedule;
    for (const ToneRecord& tone : c.tones)
      schedule.Add(tone);
    schedule.Cut(c.at);
    std::array<ToneRecord, ToneSchedule::kCapacity> snapshot{};
    const std::size_t n = schedule.Snapshot(0, snapshot);
    const std::vector<ToneRecord> window(snapshot.begin(),
                                         snapshot.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<ToneCutMark> marks{{c.at, c.tones.size()}};
    const std::vector<ToneRecord> runner = HeardTones(c.tones, marks);
    EXPECT_TRUE(Same(window, c.heard)) << c.name << " (window)";
    EXPECT_TRUE(Same(runner, c.heard)) << c.name << " (runner)";
  }
}

// The runner applies a cut only to the tones queued before it.
TEST(ToneCut, TonesQueuedAfterACutSound) {
  const std::vector<ToneRecord> tones{{0, 10, 6, 440}, {20, 20, 6, 880}};
  const std::vector<ToneCutMark> marks{{12, 1}};
  EXPECT_TRUE(Same(HeardTones(tones, marks), {{0, 10, 2, 440}, {20, 20, 6, 880}}));
}

}  // namespace
}  // namespace plonk
