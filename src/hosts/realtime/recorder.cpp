#include "hosts/realtime/recorder.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "os/os.hpp"
#include "platform/errors.hpp"
#include "script/key_names.hpp"

namespace plonk {

namespace {

std::string Reason() {
  return std::strerror(errno);
}

}  // namespace

std::string RecordingScript::ClockText(std::int32_t hundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", hundredths / 360000 % 24,
                hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
  return text;
}

void RecordingScript::Begin(std::int32_t startHundredths, std::string_view origin) {
  text_ += "# A session of plonk, ";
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
  // Opened now, so that a name that cannot be written stops plonk at once, but emptied only
  // when the first lines are written: a game that never starts (no display) leaves an earlier
  // recording of that name as it was.
  file_ = OpenToReplace(PathOfUtf8(path), created_);
  if (file_ == nullptr) {
    error = "cannot write the recording " + path + ": " + Reason();
    std::error_code ignored;
    if (created_) std::filesystem::remove(PathOfUtf8(path), ignored);
    return false;
  }
  path_ = path;
  lastFlush_ = std::chrono::steady_clock::now();
  return true;
}

void Recorder::Begin(std::int32_t startHundredths) {
  std::lock_guard lock(mutex_);
  script_.Begin(startHundredths, "recorded with --record");
}

void Recorder::Note(std::int64_t period, const KeyAction& action) {
  std::lock_guard lock(mutex_);
  script_.Note(period, action);
}

void Recorder::Stopped(std::int64_t period) {
  std::lock_guard lock(mutex_);
  script_.Stopped(period);
}

void Recorder::Ended(std::int64_t period) {
  std::lock_guard lock(mutex_);
  script_.Ended(period);
}

bool Recorder::Flush(std::string& error) {
  if (file_ == nullptr || failed_) return true;
  {
    std::lock_guard lock(mutex_);
    script_.TakeText(writing_);
  }
  lastFlush_ = std::chrono::steady_clock::now();
  if (writing_.empty()) return true;
  const bool emptied = started_ || EmptyFile(file_);
  started_ = true;
  const bool written = emptied &&
                       std::fwrite(writing_.data(), 1, writing_.size(), file_) == writing_.size() &&
                       std::fflush(file_) == 0;
  writing_.clear();
  if (!written) {
    failed_ = true;
    error = "cannot write the recording " + path_ + ": " + Reason();
    return false;
  }
  return true;
}

bool Recorder::FlushIfDue(std::chrono::steady_clock::time_point now, std::string& error) {
  if (file_ == nullptr || now - lastFlush_ < kInterval) return true;
  return Flush(error);
}

bool Recorder::Close(std::string& error) {
  if (file_ == nullptr) return true;
  bool ok = Flush(error);
  if (std::fclose(file_) != 0 && ok && !failed_) {
    error = "cannot write the recording " + path_ + ": " + Reason();
    ok = false;
  }
  file_ = nullptr;
  // Nothing was recorded: a file made for it goes again.
  if (!started_ && created_) {
    std::error_code ignored;
    std::filesystem::remove(PathOfUtf8(path_), ignored);
  }
  return ok && !failed_;
}

std::int64_t RecordingHost::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown,
                                 const Screen& screen) {
  try {
    return inner_.Wait(now, end, wakeOnKeyDown, screen);
  } catch (const ProgramEnded&) {
    // The window closed: the game had reached now.
    if (!ended_) recorder_.Stopped(now);
    ended_ = true;
    throw;
  }
}

void RecordingHost::Ending(std::int64_t at) {
  ended_ = true;
  recorder_.Ended(at);
  inner_.Ending(at);
}

}  // namespace plonk
