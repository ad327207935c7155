// libFuzzer target for what plonk --play and the page read: any bytes are either a script to
// watch that keeps the reader's promises (its end within the longest run, a recording cut short
// only when it is one) or refused with a ScriptError naming a line of the input, or as empty.
// The watch's arithmetic then takes the script's periods, however hostile, at every speed: under
// UndefinedBehaviorSanitizer no conversion or product may leave its type's range. Anything else
// (a crash, another exception, a leak, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/watch/watch.hpp"
#include "recording/recording_format.hpp"
#include "script/limits.hpp"

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "watch_fuzzer: broken promise: %s\n", what);
    std::abort();
  }
}

constexpr std::int64_t kSecond = 1'000'000'000;

// The controls and the timeline from a period of the script, at each speed and far from now.
void Exercise(const plonk::WatchScript& watched, std::int64_t period) {
  using plonk::WatchControl;
  const std::int64_t last = watched.last;
  for (const WatchControl control :
       {WatchControl::Back5, WatchControl::On5, WatchControl::Back60, WatchControl::On60,
        WatchControl::Start, WatchControl::End, WatchControl::FrameOn}) {
    const std::int64_t target = plonk::SeekTarget(control, period, last);
    Require(target >= 0 && target <= last, "a seek stays within the script");
  }
  Require(plonk::NextFramePeriod(period) > period, "a frame on is later");
  plonk::WatchView view;
  view.period = period;
  view.last = last;
  Require(plonk::PositionLine(view, watched.endsEarly).starts_with("replay "), "a position line");
  for (int speed = 0; speed < static_cast<int>(plonk::kWatchSpeeds.size()); ++speed) {
    plonk::WatchTimeline timeline(last);
    timeline.Anchor(kSecond, period);
    timeline.SetSpeed(kSecond, speed);
    const std::int64_t due = timeline.InstantOf(period + 1);
    Require(due == plonk::kForever || due >= kSecond, "an instant after the anchor");
    const std::int64_t at = timeline.At(std::int64_t{1} << 62);
    Require(at >= timeline.AnchorPeriod() && at <= last, "the target within the script");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::int64_t lines = 1;
  for (char c : input)
    lines += c == '\n';
  // A byte-order mark (an editor's) is skipped as the watch skips it.
  const std::string_view text = plonk::WithoutByteOrderMark(input);
  plonk::WatchScript watched;
  try {
    watched = plonk::ReadWatchScript(input);
  } catch (const plonk::ScriptError& error) {
    const std::string prefix = "script line " + std::to_string(error.Line()) + ": ";
    Require(error.Line() >= 1 && error.Line() <= lines, "the refused line is in the input");
    Require(std::string_view(error.what()).starts_with(prefix), "the message names the line");
    return 0;
  } catch (const std::invalid_argument&) {
    Require(text.find_first_not_of(" \t\r\n") == std::string_view::npos, "only empty is empty");
    return 0;
  }
  // What the watch took, the reader takes whole: its events give the periods to try.
  const plonk::Script script = plonk::ParseScript(plonk::WholeLines(text).text);
  Require(watched.last == plonk::EndPeriod(script), "the watch ends where the run does");
  Require(watched.last >= 0 && watched.last <= plonk::kLastRunPeriod, "within the longest run");
  Require(!watched.endsEarly || text.starts_with(plonk::kRecordingHeader),
          "only a recording ends early");
  Exercise(watched, 0);
  Exercise(watched, watched.last);
  for (const plonk::ScriptEvent& event : script.events) {
    Exercise(watched, event.period);  // after the end too: the reader's periods, up to 10^12
  }
  const auto actions = plonk::WatchedActionsUpTo(watched, watched.last);
  for (std::size_t i = 1; i < actions.size(); ++i) {
    Require(actions[i - 1].period <= actions[i].period, "actions in order of period");
  }
  return 0;
}
