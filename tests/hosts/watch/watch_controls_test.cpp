/*
 * Checks the watch feature's key, seek and text functions and its timeline by calling them with
 * literal inputs, with no game and no real clock running. Time is counted in periods of
 * 2048/1193182 s, about 582.6 a second; keys become controls, controls become seek targets, and
 * periods become text. The timeline gets its instants in nanoseconds as arguments, so the order of
 * the calls is the whole history it sees. The script tests read text into a WatchScript, then list
 * the key presses and releases it holds up to a period.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/watch/watch.hpp"

namespace plonk {
namespace {

// Several keys may share one control: Space counts both as its own kind and as the character ' ',
// '=' does what '+' does, and t works in either case. The rows with None pin keys that must do
// nothing here, among them the keypad and Alt.
TEST(WatchControls, KeysAndTheirControls) {
  struct Case {
    Key key;
    WatchControl control;
  };
  const std::vector<Case> cases = {
      {{KeyKind::Space, 0}, WatchControl::PauseOrGo},
      {{KeyKind::Char, ' '}, WatchControl::PauseOrGo},
      {{KeyKind::Char, '.'}, WatchControl::FrameOn},
      {{KeyKind::Left, 0}, WatchControl::Back5},
      {{KeyKind::Right, 0}, WatchControl::On5},
      {{KeyKind::PageUp, 0}, WatchControl::Back60},
      {{KeyKind::PageDown, 0}, WatchControl::On60},
      {{KeyKind::Home, 0}, WatchControl::Start},
      {{KeyKind::End, 0}, WatchControl::End},
      {{KeyKind::Char, '-'}, WatchControl::Slower},
      {{KeyKind::Char, '+'}, WatchControl::Faster},
      {{KeyKind::Char, '='}, WatchControl::Faster},
      {{KeyKind::Escape, 0}, WatchControl::Quit},
      {{KeyKind::Char, 't'}, WatchControl::TakeOver},
      {{KeyKind::Char, 'T'}, WatchControl::TakeOver},
      {{KeyKind::Char, 'x'}, WatchControl::None},
      {{KeyKind::Up, 0}, WatchControl::None},
      {{KeyKind::Enter, 0}, WatchControl::None},
      {{KeyKind::Keypad, 5}, WatchControl::None},
      {{KeyKind::Alt, 0}, WatchControl::None},
  };
  for (const Case& c : cases) {
    // The rows share this one check, so the message gives the kind and character of the key that
    // failed.
    EXPECT_EQ(WatchControlOf(c.key), c.control)
        << "kind " << static_cast<int>(c.key.kind) << " char " << c.key.ch;
  }
}

// A speed is an index into kWatchSpeeds, not a factor: 0 is x1/4, kNormalSpeed is 2 and 6 is x16.
// Stepping past either end gives the same index back, so the result can be used as an index
// without a further check.
TEST(WatchControls, SpeedStepsStopAtBothEnds) {
  std::vector<std::string> texts;
  for (int i = 0; i < static_cast<int>(kWatchSpeeds.size()); ++i)
    texts.push_back(SpeedText(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"x1/4", "x1/2", "x1", "x2", "x4", "x8", "x16"}));
  EXPECT_EQ(SpeedText(kNormalSpeed), "x1");
  EXPECT_EQ(SlowerSpeed(0), 0);
  EXPECT_EQ(SlowerSpeed(kNormalSpeed), 1);
  EXPECT_EQ(FasterSpeed(kNormalSpeed), 3);
  EXPECT_EQ(FasterSpeed(6), 6);
}

TEST(WatchControls, SeekArithmetic) {
  // Rounded to the nearest period, so 2913.04 goes down and 34956.504 goes up. A minute is
  // therefore not twelve times five seconds: 12 x 2913 is 34956, one period less.
  const std::int64_t five = WatchPeriodsOf(5);
  const std::int64_t minute = WatchPeriodsOf(60);
  EXPECT_EQ(five, 2913);     // 5 s x 1193182 / 2048 = 2913.04
  EXPECT_EQ(minute, 34957);  // 34956.50
  constexpr std::int64_t kLast = 100000;
  struct Case {
    WatchControl control;
    std::int64_t shown;
    std::int64_t target;
  };
  // A relative seek is added to the shown period and then held within 0..kLast: 30000 - 34957 is
  // -4957 and becomes 0, 80000 + 34957 is 114957 and becomes 100000. FrameOn goes to the first
  // frame strictly after the shown period, so 11, itself a frame start, gives 23, and so does 22.
  const std::vector<Case> cases = {
      {WatchControl::Back5, 10000, 10000 - five},
      {WatchControl::Back5, 1000, 0},  // clamped at the start
      {WatchControl::On5, 10000, 10000 + five},
      {WatchControl::On5, kLast - 10, kLast},  // clamped at the end
      {WatchControl::Back60, 50000, 50000 - minute},
      {WatchControl::Back60, 30000, 0},
      {WatchControl::On60, 50000, 50000 + minute},
      {WatchControl::On60, 80000, kLast},
      {WatchControl::Start, 777, 0},
      {WatchControl::End, 777, kLast},
      {WatchControl::FrameOn, 0, 11},  // frames fall at floor(k x 11.65) periods
      {WatchControl::FrameOn, 11, 23},
      {WatchControl::FrameOn, 22, 23},
      {WatchControl::FrameOn, kLast, kLast},
      {WatchControl::PauseOrGo, 4242, 4242},  // not a seek
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeekTarget(c.control, c.shown, kLast), c.target)
        << "control " << static_cast<int>(c.control) << " from " << c.shown;
  }
  // Frame 102400 k falls exactly at period 1193182 k, however far: no product overflows.
  EXPECT_EQ(NextFramePeriod(1193182000000000000 - 1), 1193182000000000000);
  // Standing exactly on a frame start moves on to the next one, floor(11.65) = 11 periods later.
  // This period times 102400 would be about 1.2e23, far beyond the 9.2e18 an int64 holds, so a
  // plain multiplication would not do in NextFramePeriod.
  EXPECT_EQ(NextFramePeriod(1193182000000000000), 1193182000000000011);
  // A recording with no time in it: every seek stays at 0.
  EXPECT_EQ(SeekTarget(WatchControl::On60, 0, 0), 0);
  EXPECT_EQ(SeekTarget(WatchControl::End, 0, 0), 0);
}

TEST(WatchControls, PositionLine) {
  // WatchPeriodsOf(83) is 48356, so p0123 is 48606 periods. The added periods put the time between
  // whole seconds, which tests the tenths digit too.
  const std::int64_t p0123 = WatchPeriodsOf(83) + 250;  // 83.43 s
  const std::int64_t p0501 = WatchPeriodsOf(301) + 10;  // 301.017 s
  EXPECT_EQ(WatchTimeText(0), "00:00.0");
  EXPECT_EQ(WatchTimeText(p0123), "01:23.4");
  EXPECT_EQ(WatchTimeText(WatchPeriodsOf(5 * 3600) + 1), "300:00.0");  // hours stay minutes
  EXPECT_EQ(WatchTimeText(1193182 * 100), "3413:20.0");                // 204800 s, no overflow
  // To the nearest tenth: 5 s is 2913 periods (4.99993 s), and 59.96 s carries to a minute.
  EXPECT_EQ(WatchTimeText(WatchPeriodsOf(5)), "00:05.0");
  // 34957 - 23 = 34934 periods is 59.961 s, which rounds to 60.0 and must carry into the minutes
  // instead of printing 00:60.0. 34957 - 35 = 34922 is 59.941 s and stays below.
  EXPECT_EQ(WatchTimeText(WatchPeriodsOf(60) - 23), "01:00.0");
  EXPECT_EQ(WatchTimeText(WatchPeriodsOf(60) - 35), "00:59.9");
  struct Case {
    WatchView view;
    bool endsEarly;
    std::string line;
  };
  // The values are the period shown, the last period and the speed index, so 3 prints as x2. The
  // two copies below change one field each, so a difference in their lines comes from that field.
  WatchView playing{p0123, p0501, 3};
  WatchView paused = playing;
  paused.paused = true;
  WatchView quarter = playing;
  quarter.speed = 0;
  // This view is paused as well as at its end, and the line then says end in place of paused.
  WatchView atEnd{p0501, p0501, kNormalSpeed};
  atEnd.atEnd = true;
  atEnd.paused = true;
  const std::vector<Case> cases = {
      {playing, false, "replay 01:23.4 / 05:01.0  x2"},
      {paused, false, "replay 01:23.4 / 05:01.0  x2  paused"},
      {quarter, false, "replay 01:23.4 / 05:01.0  x1/4"},
      {atEnd, false, "replay 05:01.0 / 05:01.0  x1  end"},
      {atEnd, true, "replay 05:01.0 / 05:01.0  x1  end  recording ends early"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PositionLine(c.view, c.endsEarly), c.line);
}

TEST(WatchControls, TimelineFollowsSpeedAndPause) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  WatchTimeline timeline(1'000'000);
  // Anchor ties an instant to a period, and At counts on from there at the present speed, rounding
  // down: 1000 + 582.6 gives 1582.
  timeline.Anchor(5 * kSecond, 1000);
  EXPECT_EQ(timeline.At(5 * kSecond), 1000);
  EXPECT_EQ(timeline.At(6 * kSecond), 1000 + 582);  // 582.6 periods a second
  // The change of speed starts a new count from the whole period reached: 1582 + 2330.4 gives
  // 3912. Had the fraction dropped at 1582 been carried along, the sum would be 3913.
  timeline.SetSpeed(6 * kSecond, 4);                // x4
  EXPECT_EQ(timeline.At(7 * kSecond), 1582 + 2330);
  // InstantOf is the inverse of At: 5000 - 3912 = 1088 periods at x4 take about 0.467 s from the 7
  // s mark. The instant must not come before At has reached 5000, and must be less than 2000 ns
  // late.
  const std::int64_t due = timeline.InstantOf(5000);
  EXPECT_GE(timeline.At(due), 5000);
  EXPECT_LT(timeline.At(due - 2000), 5000);  // within a couple of microseconds
  // The pause freezes the period at 3912, so the next one, 3913, has no instant and comes out as
  // kForever. After resuming at 100 s the count goes on from 3912: the 93 s paused add nothing.
  timeline.SetPaused(7 * kSecond, true);
  EXPECT_EQ(timeline.At(100 * kSecond), 3912);
  EXPECT_EQ(timeline.InstantOf(3913), kForever);
  timeline.SetPaused(100 * kSecond, false);
  EXPECT_EQ(timeline.At(100 * kSecond), 3912);
  EXPECT_EQ(timeline.At(1000000 * kSecond), 1'000'000);  // never past the end

  // A period centuries away at a quarter of the speed is never, not an instant out of range.
  WatchTimeline far(std::numeric_limits<std::int64_t>::max() - 1);
  far.Anchor(kSecond, 0);
  // About 145.7 periods pass a second at this speed. The far period would lie some 6e25 ns ahead,
  // beyond an int64, while 582 periods take 3.996 s, inside the 0.01 s tolerance below.
  far.SetSpeed(kSecond, 0);  // x1/4
  EXPECT_EQ(far.InstantOf(std::numeric_limits<std::int64_t>::max() - 1), kForever);
  EXPECT_NEAR(static_cast<double>(far.InstantOf(582) - kSecond), 4e9, 1e7);  // 582 periods, 4 s
}

TEST(WatchScriptReading, EndsAndErrors) {
  // This first line marks the text as a recording. With it, a broken last line is dropped and
  // endsEarly reports the missing ending; without it, the text is a runner script, where a broken
  // last line is an error.
  const std::string header = "# A session of plonk, recorded with --record; replay it.\n";
  struct Case {
    std::string text;
    std::int64_t last;
    bool endsEarly;
  };
  // A recording is complete when it closes with stop or with an ended-at comment. Otherwise last
  // falls back to the last line that can be read: with "800 key Le" cut off that is 5, not 800. A
  // byte-order mark or CRLF line ends must not hide the header.
  const std::vector<Case> cases = {
      {header + "clock 10:00:00.00\n5 key Space\n900 stop\n", 900, false},
      {header + "5 key Space\n700 up Shift\n# ended at 700\n", 700, false},
      {header + "5 key Space\n800 key Left\n", 800, true},    // cut after a whole line
      {header + "5 key Space\n800 key Left\n90", 800, true},  // and in the middle of one
      {header + "5 key Space\n800 key Le", 5, true},
      {"10 key Space\n40 shot a\n60 film f\n", 60, false},               // a runner script
      {"\xEF\xBB\xBF" + header + "5 key Space\r\n800 key Le", 5, true},  // saved by Notepad
  };
  for (const Case& c : cases) {
    const WatchScript watched = ReadWatchScript(c.text);
    EXPECT_EQ(watched.last, c.last) << c.text;
    EXPECT_EQ(watched.endsEarly, c.endsEarly) << c.text;
  }
  EXPECT_THROW(ReadWatchScript(""), std::invalid_argument);
  EXPECT_THROW(ReadWatchScript(" \n\n"), std::invalid_argument);
  try {
    ReadWatchScript("10 key Space\n20 jump\n");
    FAIL() << "a bad line was taken";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.Line(), 2);
  }
  // Past the runner's limits (here 1000 hours of game): refused with the line, never watched.
  try {
    ReadWatchScript(header + "5 key Space\n2097390235 stop\n");
    FAIL() << "a run of 1000 hours and more was taken";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.Line(), 3);
  }
  // 1000 hours are 3600000 s x 1193182 / 2048 = 2097390234.4 periods, so this is the greatest
  // period accepted, and one more is refused.
  EXPECT_EQ(ReadWatchScript(header + "2097390234 stop\n").last, 2097390234);
  // Not a script at all: its first line is the error, and a runner script cut short is too.
  EXPECT_THROW(ReadWatchScript("\x89PNG\r\n\x1a\n"), ScriptError);
  EXPECT_THROW(ReadWatchScript("10 key Space\n20 key Le"), ScriptError);
}

// Actions at the period asked for are included: 70 up Alt is in, 80 key b is out. A key line gives
// a press and a release at one period, down and up give one action each, and alt 250 gives Alt
// down, the keypad digits 2, 5 and 0 tapped in turn, and Alt up, all at 40.
TEST(WatchScriptReading, ActionsUpToAPeriodLeaveTheKeyQueueAsTheScriptDoes) {
  const WatchScript watched = ReadWatchScript(
      "10 key a\n20 down Left\n30 up Left\n40 alt 250\n50 down Alt\n60 key KP7\n70 up Alt\n"
      "80 key b\n");
  using Kind = WatchedAction::Kind;
  const std::vector<WatchedAction> actions = WatchedActionsUpTo(watched, 70);
  std::vector<std::string> seen;
  for (const WatchedAction& a : actions) {
    // An action becomes its period, + for a press or - for a release, the kind's number and the
    // character code, so 'a' pressed at 10 reads "10 +0:97". Keypad digits carry their value: KP7
    // gives 7, not the code of the character '7'.
    seen.push_back(std::to_string(a.period) + (a.kind == Kind::Press ? " +" : " -") +
                   std::to_string(static_cast<int>(a.key.kind)) + ":" +
                   std::to_string(static_cast<int>(a.key.ch)));
  }
  // These kind numbers come from the enum, so reordering it does not upset the expected list,
  // except for the character kind, which is written there as 0.
  const std::string alt = std::to_string(static_cast<int>(KeyKind::Alt));
  const std::string kp = std::to_string(static_cast<int>(KeyKind::Keypad));
  const std::string left = std::to_string(static_cast<int>(KeyKind::Left));
  // The order is compared too, so within period 40 the release of Alt must follow the last digit.
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "10 +0:97", "10 -0:97", "20 +" + left + ":0", "30 -" + left + ":0",
                "40 +" + alt + ":0", "40 +" + kp + ":2", "40 -" + kp + ":2", "40 +" + kp + ":5",
                "40 -" + kp + ":5", "40 +" + kp + ":0", "40 -" + kp + ":0", "40 -" + alt + ":0",
                "50 +" + alt + ":0", "60 +" + kp + ":7", "60 -" + kp + ":7", "70 -" + alt + ":0"}));
}

}  // namespace
}  // namespace plonk
