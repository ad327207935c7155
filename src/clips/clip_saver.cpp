/*
 * Keeps a session's keys as script text and turns a script into a clip on a worker thread.
 * ClipRecording takes its mutex in each method, as two threads use it. ClipSaver runs one cycle at
 * a time: Start sets busy_, the worker leaves an outcome, and TakeOutcome hands it over and clears
 * busy_. Until the outcome is taken, Start refuses another clip.
 */
#include "clips/clip_saver.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "clips/clip_render.hpp"
#include "media/video_writer.hpp"
#include "os/os.hpp"
#include "script/script.hpp"

namespace plonk {

void ClipRecording::Begin(std::int32_t startHundredths) {
  const std::lock_guard lock(mutex_);
  script_.Begin(startHundredths, "kept for clips");
}

void ClipRecording::Note(std::int64_t period, const KeyAction& action) {
  const std::lock_guard lock(mutex_);
  if (tooLong_) return;
  script_.Note(period, action);
  lastNoted_ = period;
  // Checked after the key is added; once set, tooLong_ makes later notes return early and SoFar
  // give nullopt.
  if (script_.Text().size() > kMaxBytes) {
    tooLong_ = true;
    script_.DropText();
  }
}

void ClipRecording::Ended(std::int64_t period) {
  const std::lock_guard lock(mutex_);
  if (!tooLong_) script_.Ended(period);
}

std::optional<ClipRecording::SoFarText> ClipRecording::SoFar(std::int64_t reached) const {
  const std::lock_guard lock(mutex_);
  if (tooLong_) return std::nullopt;
  // With reached 100 and a key noted at 103, the stop goes to 103, so no key lies behind it.
  const std::int64_t last = std::max(reached, lastNoted_);
  return SoFarText{script_.SoFar(last), last};
}

ClipSaver::ClipSaver(std::filesystem::path folder, int seconds)
    : folder_(std::move(folder)), seconds_(seconds) {}

// worker_ is declared last and so destroyed first, while the mutex and outcome it uses still
// exist.
ClipSaver::~ClipSaver() = default;  // the worker is joined

std::string ClipSaver::Start(std::function<Script()> script, std::int64_t last, std::time_t now) {
  // A build without videos says so at once; missing libraries are found on the clip's thread
  // (opening them takes longer than the window's thread may wait).
  if (!VideoBuiltIn()) {
    const std::string why = VideoUnavailable().value_or("no videos");
    std::fprintf(stderr, "plonk: no clip saved: %s\n", why.c_str());
    return why;
  }
  if (busy_.load()) return "a clip is being saved";
  if (folder_.empty()) folder_ = VideosFolder();
  busy_ = true;
  // Assigning joins the previous thread, which has already stored its outcome and is about to end.
  worker_ = std::jthread([this, script = std::move(script), last, now] {
    LowerThisThreadsPriority();
    std::string outcome;
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const std::filesystem::path path = ClipPath(folder_, now);
    try {
      // The script is made inside the try, so a parse error also becomes an outcome.
      RenderClip(script(), last, seconds_, path);
      std::printf("plonk: clip saved to %s\n", Utf8OfPath(path).c_str());
      std::fflush(stdout);
      outcome = "saved " + Utf8OfPath(path.filename());
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "plonk: no clip saved: %s\n", failure.what());
      outcome = "clip not saved";  // the reason is on standard error
    }
    const std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
  });
  return kSaving;
}

std::optional<std::string> ClipSaver::TakeOutcome() {
  const std::lock_guard lock(mutex_);
  std::optional<std::string> outcome = std::move(outcome_);
  // A moved-from optional still holds a value; without the reset the next call would report it
  // again.
  outcome_.reset();
  if (outcome) busy_ = false;
  return outcome;
}

}  // namespace plonk
