#include "recording/recorder.hpp"

#include <cstdio>
#include <utility>

#include "platform/errors.hpp"
#include "recording/recording_format.hpp"
#include "script/key_names.hpp"
#include "script/script.hpp"

namespace plonk {

std::string RecordingScript::ClockText(std::int32_t hundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", hundredths / 360000 % 24,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  return text;
}

void RecordingScript::Begin(std::int32_t startHundredths, std::string_view origin) {
  text_ += kRecordingHeader;
  text_ += origin;
  text_ += "; replay it with plonk-replay.\n";
  text_ += "# Key presses are written at the period the game took them. A '#' cannot be\n";
  text_ += "# named (it starts a comment): it is written as alt 35, the same key-down and\n";
  text_ += "# character. There is no sound line: the replay gives the same tones.\n";
  text_ += "clock " + ClockText(startHundredths) + "\n";
}

void RecordingScript::Line(std::int64_t period, std::string_view what) {
  text_ += std::to_string(period);
  text_ += ' ';
  text_ += what;
  text_ += '\n';
  lastPeriod_ = period;
}

void RecordingScript::Note(std::int64_t period, const KeyAction& action) {
  const Key& key = action.key;
  switch (action.kind) {
    case KeyAction::Kind::Fullscreen:
      return;
    case KeyAction::Kind::KeyDown:
      // A key-down that gives no text is exactly a press of Shift alone.
      Line(period, "key Shift");
      return;
    case KeyAction::Kind::Release:
      // Only Alt's release does anything to the key queue.
      if (key.kind == KeyKind::Alt) {
        Line(period, "up Alt");
        altHeld_ = false;
        composing_ = false;
      }
      return;
    case KeyAction::Kind::Press:
      break;
  }
  if (key.kind == KeyKind::Alt) {
    // Held, so that the keypad digits that follow compose a code as they did in the game.
    Line(period, "down Alt");
    if (!altHeld_) composing_ = false;
    altHeld_ = true;
    return;
  }
  if (key.kind == KeyKind::Keypad && altHeld_) composing_ = true;
  if (const auto name = KeyName(key)) {
    Line(period, "key " + std::string(*name));
    return;
  }
  // A character no name stands for ('#'): the same key-down and character through its code.
  const auto code = static_cast<unsigned char>(key.ch);
  if (key.kind != KeyKind::Char || code == 0) return;
  const std::string alt = "alt " + std::to_string(code);
  if (!altHeld_) {
    Line(period, alt);
  } else if (!composing_) {
    // Alt is held with no code begun: let it go, type the code, hold it again.
    Line(period, "up Alt");
    Line(period, alt);
    Line(period, "down Alt");
  } else {
    text_ += "# " + std::to_string(period) + ": character " + std::to_string(code) +
             " typed in the middle of an Alt code cannot be written\n";
  }
}

void RecordingScript::Stopped(std::int64_t period) {
  Line(period, "stop");
}

void RecordingScript::Ended(std::int64_t period) {
  // A replay ends at its last event: a key let go that is not held changes nothing and carries
  // the replay to the period the game ended at.
  if (period > lastPeriod_) Line(period, "up Shift");
  text_ += "# ended at " + std::to_string(period) + "\n";
  ended_ = true;
}

void RecordingScript::TakeText(std::string& into) {
  into.swap(text_);
  text_.clear();
}

std::string RecordingScript::SoFar(std::int64_t reached) const {
  if (ended_) return text_;
  RecordingScript stopped = *this;
  stopped.Stopped(reached);
  return std::move(stopped.text_);
}

Recorder::~Recorder() {
  std::string ignored;
  Close(ignored);
}

bool Recorder::Open(const std::string& path, std::string& error) {
  RecordingFile file;
  if (!file.Open(path, error)) return false;
  writer_.emplace(std::move(file), path);
  return true;
}

bool Recorder::Collecting() {
  if (!writer_) return false;
  if (!writer_->GivenUp()) return true;
  // Given up: nothing more is kept.
  script_.DropText();
  std::string().swap(lines_);
  return false;
}

void Recorder::HandOver() {
  if (script_.Text().empty()) return;
  script_.TakeText(lines_);
  writer_->Append(lines_);
}

void Recorder::Begin(std::int32_t startHundredths) {
  std::lock_guard lock(mutex_);
  if (!writer_) return;
  script_.Begin(startHundredths, "recorded with --record");
  HandOver();
  writer_->Kick();
}

void Recorder::Note(std::int64_t period, const KeyAction& action) {
  std::lock_guard lock(mutex_);
  if (!Collecting()) return;
  script_.Note(period, action);
  HandOver();
}

void Recorder::Stopped(std::int64_t period) {
  std::lock_guard lock(mutex_);
  if (!Collecting()) return;
  script_.Stopped(period);
  HandOver();
}

void Recorder::Ended(std::int64_t period) {
  std::lock_guard lock(mutex_);
  if (!Collecting()) return;
  script_.Ended(period);
  HandOver();
}

std::optional<std::string> Recorder::TakeProblem() {
  std::lock_guard lock(mutex_);
  if (!writer_) return std::nullopt;
  auto problem = writer_->TakeProblem();
  if (problem) *problem += "; the game goes on unrecorded";
  Collecting();
  return problem;
}

void Recorder::Flush() {
  // The writer is made by Open, before anyone else holds the recorder, and is safe to share.
  if (writer_) writer_->Flush();
}

bool Recorder::Close(std::string& error) {
  std::lock_guard lock(mutex_);
  return !writer_ || writer_->Close(error);
}

std::size_t Recorder::BytesHeld() const {
  std::lock_guard lock(mutex_);
  return script_.Text().capacity() + lines_.capacity() + (writer_ ? writer_->BytesHeld() : 0);
}

}  // namespace plonk
