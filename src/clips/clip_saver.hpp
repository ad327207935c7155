#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "hosts/realtime/key_actions.hpp"
#include "recording/recorder.hpp"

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
  // The script up to period reached (or the end); nullopt once the session outgrew kMaxBytes.
  std::optional<std::string> SoFar(std::int64_t reached) const;

 private:
  mutable std::mutex mutex_;
  RecordingScript script_;
  bool tooLong_ = false;
};

// Saves clips one at a time on a thread of its own at the lowest priority, so that the game
// never waits for one.
class ClipSaver {
 public:
  // folder: where clips go (empty: the videos folder, looked up at the first clip).
  ClipSaver(std::filesystem::path folder, int seconds);
  // Waits for the clip being saved, if any.
  ~ClipSaver();
  ClipSaver(const ClipSaver&) = delete;
  ClipSaver& operator=(const ClipSaver&) = delete;

  // Starts saving the last seconds of text up to period last, named for the time now. The
  // window shows what it returns: "saving clip ...", or why no clip is saved (one is being
  // saved already, a build without videos).
  std::string Start(std::string text, std::int64_t last, std::time_t now);
  // Once a clip is done, for the title: "saved NAME", or "clip not saved" with the reason on
  // standard error; the full message is also written there (where the file went, or why not).
  std::optional<std::string> TakeOutcome();

 private:
  std::filesystem::path folder_;
  int seconds_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::optional<std::string> outcome_;
  std::jthread worker_;
};

}  // namespace plonk
