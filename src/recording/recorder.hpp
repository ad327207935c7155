#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/realtime/key_actions.hpp"
#include "recording/recording_writer.hpp"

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
  // Drops the text not taken and the memory it took (a recording given up).
  void DropText() { std::string().swap(text_); }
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
// game thread and handed to a RecordingWriter, whose own thread writes them, so the game
// never waits on the disk. A recording that cannot be written is given up: it stops
// collecting, frees its text, and says so once through TakeProblem; the game goes on.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens the file to be replaced, or creates it (a pipe, a FIFO or a terminal is written
  // too); false with the reason. An existing file keeps what it holds until the game starts,
  // and one made here is removed again when nothing is ever written to it.
  bool Open(const std::string& path, std::string& error);

  // The game starts: the time of day at period 0. The file is emptied and the header written.
  void Begin(std::int32_t startHundredths);
  // Game thread: an action applied to the key queue at period.
  void Note(std::int64_t period, const KeyAction& action);
  // The session was cut off while the game was at period.
  void Stopped(std::int64_t period);
  // The game ended through EndProgram at period.
  void Ended(std::int64_t period);

  // The window's loop, now and then: why the recording was given up, once, for the title
  // and standard error ("...; the game goes on unrecorded").
  std::optional<std::string> TakeProblem();
  // Waits until every line noted so far is in the file (or the recording is given up).
  void Flush();
  // Writes the rest and syncs; false with the reason when the recording was given up and
  // that was not told through TakeProblem.
  bool Close(std::string& error);
  // The bytes of the recording's text held in memory.
  std::size_t BytesHeld() const;

 private:
  // mutex_ held: whether lines are still wanted; a given-up recording's text is freed.
  bool Collecting();
  // mutex_ held: the lines formatted go to the writer.
  void HandOver();

  mutable std::mutex mutex_;
  RecordingScript script_;
  std::string lines_;  // HandOver's, reused
  std::optional<RecordingWriter> writer_;
};

}  // namespace plonk
