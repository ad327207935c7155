#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "hosts/realtime/key_actions.hpp"
#include "platform/host.hpp"

namespace plonk {

// Formats a real session as a runner script that replays to the same game: the clock line of
// period 0, then every key action at the period the game took it from the inbox, then the end.
// It keeps the text; a sink takes it (the desktop's Recorder writes it to a file as it goes,
// the page keeps it whole for its download link). Not thread-safe.
class RecordingScript {
 public:
  // Before the game starts: the time of day at period 0; origin says how it was recorded, for
  // the header ("recorded with --record").
  void Begin(std::int32_t startHundredths, std::string_view origin);
  // An action applied to the key queue at period.
  void Note(std::int64_t period, const KeyAction& action);
  // The session was cut off while the game was at period (a closed window).
  void Stopped(std::int64_t period);
  // The game ended through EndProgram at period.
  void Ended(std::int64_t period);

  bool HasEnded() const { return ended_; }
  // The text formatted and not taken yet.
  const std::string& Text() const { return text_; }
  // Hands the text to into (its old contents go) and starts again from nothing, keeping the
  // state that later lines depend on.
  void TakeText(std::string& into);
  // The whole script as it would replay now, the game being at period reached: the text with a
  // stop line at reached, or the text as it stands once the game has ended.
  std::string SoFar(std::int64_t reached) const;

  // HH:MM:SS.cc, as the clock line takes it.
  static std::string ClockText(std::int32_t hundredths);

 private:
  void Line(std::int64_t period, std::string_view what);

  std::string text_;
  std::int64_t lastPeriod_ = 0;
  bool altHeld_ = false;    // the key queue's Alt, followed from the actions
  bool composing_ = false;  // a keypad digit typed while Alt is held
  bool ended_ = false;
};

// Writes a real session to a file as a RecordingScript formats it. Lines are formatted on the
// game thread into memory and written to the file by Flush, which any thread may call (the
// window's loop does, a few times a second), so the game never waits on the disk.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens the file to be replaced, or creates it; false with the reason. An existing file
  // keeps what it holds until the first flush, and one made here is removed again when
  // nothing is ever written to it.
  bool Open(const std::string& path, std::string& error);

  // Before the game starts: the time of day at period 0.
  void Begin(std::int32_t startHundredths);
  // Game thread: an action applied to the key queue at period.
  void Note(std::int64_t period, const KeyAction& action);
  // The window was closed while the game was at period.
  void Stopped(std::int64_t period);
  // The game ended through EndProgram at period.
  void Ended(std::int64_t period);

  // Writes what has come since the last flush. Returns false, once, when the file could not
  // be written (error says why); the recording is given up then.
  bool Flush(std::string& error);
  // Flushes when there is something to write and interval has passed since the last flush.
  bool FlushIfDue(std::chrono::steady_clock::time_point now, std::string& error);
  // Flushes and closes; false with the reason when the file was not written whole.
  bool Close(std::string& error);

  static constexpr std::chrono::milliseconds kInterval{500};

 private:
  std::mutex mutex_;
  RecordingScript script_;  // formatted, not yet written
  std::string writing_;     // the flushing side's copy
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
  bool created_ = false;  // Open made the file
  bool started_ = false;  // the file has been emptied and written to
  std::chrono::steady_clock::time_point lastFlush_{};
};

// Wraps a real-time host to tell a Recorder where a watched game taken over ends: the period
// the game had reached when the window closed, or the period of EndProgram. (A session of the
// window's own records its end itself.)
class RecordingHost : public Host {
 public:
  RecordingHost(Host& inner, Recorder& recorder) : inner_(inner), recorder_(recorder) {}

  void Show(const Screen& screen) override { inner_.Show(screen); }
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override;
  void ToneQueued(const ToneRecord& tone) override { inner_.ToneQueued(tone); }
  void ToneCut(std::int64_t at) override { inner_.ToneCut(at); }
  std::int32_t StartHundredths() const override { return inner_.StartHundredths(); }
  void Ending(std::int64_t at) override;

 private:
  Host& inner_;
  Recorder& recorder_;
  bool ended_ = false;
};

}  // namespace plonk
