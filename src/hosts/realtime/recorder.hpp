#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "hosts/realtime/key_actions.hpp"
#include "platform/host.hpp"

namespace plonk {

// Writes a real session as a runner script that replays to the same game: the clock line of
// period 0, then every key action at the period the game took it from the inbox. Lines are
// formatted on the game thread into memory and written to the file by Flush, which any thread
// may call (the window's loop does, a few times a second), so the game never waits on the
// disk.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates or replaces the file; false with the reason.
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

  // HH:MM:SS.cc, as the clock line takes it.
  static std::string ClockText(std::int32_t hundredths);

 private:
  void Line(std::int64_t period, const char* what);

  std::mutex mutex_;
  std::string pending_;  // formatted, not yet written
  std::string writing_;  // the flushing side's copy
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
  std::int64_t lastPeriod_ = 0;
  bool altHeld_ = false;    // the key queue's Alt, followed from the actions
  bool composing_ = false;  // a keypad digit typed while Alt is held
  std::chrono::steady_clock::time_point lastFlush_{};
};

// Wraps a real-time host to tell a Recorder where the session ends: the period the game had
// reached when the window closed, or the period of EndProgram.
class RecordingHost : public Host {
 public:
  RecordingHost(Host& inner, Recorder& recorder) : inner_(inner), recorder_(recorder) {}

  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown,
                    const Screen& screen) override;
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
