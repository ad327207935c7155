/*
 * Checks how ToneChangesFrom turns queued tones into a list of speaker changes, each a period and
 * the frequency sounding from then on, with 0 for silence. One test compares whole lists over a
 * table of queues; the other limits the output room. Both go through Changes, which supplies the
 * buffer and trims it to the returned count.
 */
#include "hosts/web/tone_changes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/speaker.hpp"

namespace plonk {
namespace {

std::vector<ToneChange> Changes(std::int64_t from, const std::vector<ToneRecord>& tones,
                                std::size_t room = 64) {
  // The buffer's size is the room offered, so it must be set before the call; entries past the
  // returned count are unused and cut off.
  std::vector<ToneChange> out(room);
  out.resize(ToneChangesFrom(from, tones, out));
  return out;
}

ToneRecord Tone(std::int64_t start, std::int32_t length, std::int32_t frequency) {
  return ToneRecord{start, start, length, frequency};
}

TEST(ToneChanges, TheSpeakerFromAPeriodOnAsItsChanges) {
  // Wanted values go through SoundingFrequency too, since a change carries its result rather than
  // the requested integer.
  const double f650 = SoundingFrequency(650), f850 = SoundingFrequency(850);
  struct Case {
    const char* what;
    std::int64_t from;
    std::vector<ToneRecord> tones;
    std::vector<ToneChange> want;
  };
  // Each wanted list opens at the from period and closes with silence. In the overlap case the
  // second tone spans 5 to 15: its start moves to 10, but its end stays at 15.
  const std::vector<Case> cases = {
      {"nothing queued is silence from now", 10, {}, {{10, 0}}},
      {"a tone under way sounds from now, then silence",
       10,
       {Tone(5, 10, 650)},
       {{10, f650}, {15, 0}}},
      {"a later tone after a silent gap", 10, {Tone(12, 3, 650)}, {{10, 0}, {12, f650}, {15, 0}}},
      {"tones end to end change without silence between",
       0,
       {Tone(0, 4, 650), Tone(4, 4, 850)},
       {{0, f650}, {4, f850}, {8, 0}}},
      {"the same frequency end to end is one change",
       0,
       {Tone(0, 4, 650), Tone(4, 4, 650)},
       {{0, f650}, {8, 0}}},
      {"silent tones (0 Hz and from 20 kHz) are silence",
       0,
       {Tone(0, 6, 30000), Tone(6, 6, 0), Tone(12, 2, 650)},
       {{0, 0}, {12, f650}, {14, 0}}},
      {"tones over before from and empty ones change nothing",
       20,
       {Tone(0, 20, 650), Tone(20, 0, 850), Tone(21, 2, 850)},
       {{20, 0}, {21, f850}, {23, 0}}},
      {"an overlapping tone starts where the one before it ends",
       0,
       {Tone(0, 10, 650), Tone(5, 10, 850)},
       {{0, f650}, {10, f850}, {15, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Changes(c.from, c.tones), c.want) << c.what;
}

TEST(ToneChanges, AFullListKeepsItsFirstChangesWhole) {
  std::vector<ToneRecord> tones;
  // The one-period gaps stop neighbours from joining, so each tone needs two entries.
  for (int i = 0; i < 10; ++i)
    tones.push_back(Tone(2 * i, 1, 650 + 100 * i));
  // Room for two tones (each a start and an end) and one more change: the third tone is left
  // out whole, and the list still ends in silence.
  const std::vector<ToneChange> got = Changes(0, tones, 5);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3], (ToneChange{3, 0}));
  EXPECT_TRUE(Changes(0, tones, 0).empty());
}

}  // namespace
}  // namespace plonk
