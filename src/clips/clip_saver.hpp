#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "hosts/realtime/key_actions.hpp"
#include "recording/recorder.hpp"
#include "script/script.hpp"

namespace plonk {

// The session's keys in memory, for clips, as --record would write them (whether or not a
// recording is written): a clip replays the whole game from its start, so every key is kept,
// up to kMaxBytes of text (tens of hours of play); a session that outgrows it has no clips.
// The game thread notes, the window's thread asks.
class ClipRecording {
 public:
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

  // The game starts: the time of day at period 0.
  void Begin(std::int32_t startHundredths);
  // An action applied to the key queue at period.
  void Note(std::int64_t period, const KeyAction& action);
  // The game ended through EndProgram at period.
  void Ended(std::int64_t period);
  // The script up to period reached, or a little later where the game has already taken keys
  // after it (reached comes from another thread); nullopt once the session outgrew kMaxBytes.
  struct SoFarText {
    std::string text;
    std::int64_t last = 0;  // the period its stop is at
  };
  std::optional<SoFarText> SoFar(std::int64_t reached) const;

 private:
  mutable std::mutex mutex_;
  RecordingScript script_;
  std::int64_t lastNoted_ = 0;
  bool tooLong_ = false;
};

// What a clip is made from: a script (a session's keys, or the recording being watched), made
// on the clip's thread, and the period the clip ends at; or why no clip can be made now.
struct ClipSource {
  std::function<Script()> script;
  std::int64_t last = 0;
  std::string unavailable;  // when not empty, the reason for the title
};

// Saves clips one at a time on a thread of its own at the lowest priority, so that the game
// never waits for one.
class ClipSaver {
 public:
  static constexpr const char* kSaving = "saving clip ...";

  // folder: where clips go (empty: the videos folder, looked up at the first clip).
  ClipSaver(std::filesystem::path folder, int seconds);
  // Waits for the clip being saved, if any.
  ~ClipSaver();
  ClipSaver(const ClipSaver&) = delete;
  ClipSaver& operator=(const ClipSaver&) = delete;

  // Starts saving the last seconds of text up to period last, named for the time now. The
  // window shows what it returns: "saving clip ...", or why no clip is saved (one is being
  // saved already, a build without videos).
  std::string Start(std::function<Script()> script, std::int64_t last, std::time_t now);
  // Once a clip is done, for the title: "saved NAME", or "clip not saved" with the reason on
  // standard error; the full message is also written there (where the file went, or why not).
  std::optional<std::string> TakeOutcome();
  // Whether a clip is being saved (its outcome not taken yet).
  bool Busy() const { return busy_.load(); }

 private:
  std::filesystem::path folder_;
  int seconds_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::optional<std::string> outcome_;
  std::jthread worker_;
};

}  // namespace plonk
