/*
 * Makes a clip by building a second, smaller script and running it through the replay runner. The
 * text overload parses its input and hands over to the script overload, which adds a Video and a
 * Stop event to the recorded keys. The runner films into a scratch folder, and the result is then
 * moved to the caller's path. ClipPath picks such a path and creates nothing.
 */
#include "clips/clip_render.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>

#include "media/output_file.hpp"
#include "os/os.hpp"
#include "platform/timing.hpp"
#include "recording/recording_format.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace plonk {
namespace {

// The runner's scratch folder for one clip (its tones.txt and the video before it is moved).
std::filesystem::path ScratchFolder() {
  // The process id separates running programs, the counter separates clips within one.
  static std::atomic<int> count{0};
  return std::filesystem::temp_directory_path() /
         ("plonk-clip-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
}

}  // namespace

void RenderClip(std::string_view text, std::int64_t last, int seconds,
                const std::filesystem::path& file) {
  RenderClip(ParseScript(WholeLines(text).text), last, seconds, file);
}

void RenderClip(const Script& recorded, std::int64_t last, int seconds,
                const std::filesystem::path& file) {
  Script clip;
  clip.startHundredths = recorded.startHundredths;
  for (const ScriptEvent& event : recorded.events) {
    // Events come in order of period, so the first one past last ends the copy; keys at last
    // itself are kept.
    if (event.period > last) break;
    if (event.type == ScriptEvent::Type::Key || event.type == ScriptEvent::Type::Down ||
        event.type == ScriptEvent::Type::Up || event.type == ScriptEvent::Type::Alt) {
      clip.events.push_back(event);
    }
  }
  // Widened before the product so that it is computed in 64 bits; the division drops a part
  // period.
  const auto length = static_cast<std::int64_t>(seconds) * kPitRate / kPeriodPitTicks;
  ScriptEvent video;
  video.type = ScriptEvent::Type::Video;
  video.period = std::max<std::int64_t>(0, last - length);
  video.name = "clip";
  // Goes after keys of the same period: with keys at 10, 20, 20 and 30, a video at 20 lands before
  // 30, and the order holds.
  const auto at = std::upper_bound(
      clip.events.begin(), clip.events.end(), video.period,
      [](std::int64_t period, const ScriptEvent& event) { return period < event.period; });
  clip.events.insert(at, video);
  ScriptEvent stop;
  stop.type = ScriptEvent::Type::Stop;
  stop.period = last;
  clip.events.push_back(stop);

  const std::filesystem::path scratch = ScratchFolder();
  std::error_code error;
  std::filesystem::create_directories(scratch, error);
  if (error) throw OutputError("cannot create " + Utf8OfPath(scratch) + ": " + error.message());
  // Reuses error, so a failed removal is ignored and the exception already under way is kept.
  const auto cleanUp = [&] { std::filesystem::remove_all(scratch, error); };
  try {
    RunReplay(clip, scratch);
    const std::filesystem::path made = scratch / "clip.mp4";
    std::filesystem::rename(made, file, error);
    if (error) {
      // Another file system: copied, then the scratch goes.
      error.clear();
      std::filesystem::copy_file(made, file, std::filesystem::copy_options::overwrite_existing,
                                 error);
      if (error) throw OutputError("cannot write " + Utf8OfPath(file) + ": " + error.message());
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
}

std::filesystem::path ClipPath(const std::filesystem::path& folder, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[64];
  std::snprintf(name, sizeof name, "plonk-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::filesystem::path path = folder / (std::string(name) + ".mp4");
  // With the plain name and "-2" taken, this returns "-3"; the search stops at "-99".
  for (int n = 2; std::filesystem::exists(path) && n < 100; ++n)
    path = folder / (std::string(name) + "-" + std::to_string(n) + ".mp4");
  return path;
}

}  // namespace plonk
