#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/speaker.hpp"

namespace plonk {

// A scripted key event, applied at its period in the order added.
struct InputEvent {
  enum class Type { Press, Down, Up, AltCode };  // Press = pressed and released at once
  std::int64_t period = 0;
  Type type = Type::Press;
  Key key{};     // for Press, Down, Up
  int code = 0;  // for AltCode: 1..255, typed as its decimal digits on the keypad with Alt held
};

// Where a virtual host's key events come from when they are not added one by one (a long
// recording watched keeps them packed): in order of period, the next one not yet applied.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next event, or nullptr when none is left; valid until Pop.
  virtual const InputEvent* Peek() = 0;
  virtual void Pop() = 0;
};

// Thrown by a checkpoint callback to end a scripted run after its period.
struct RunStopped {
  std::int64_t period;
};

// The virtual host: time jumps from one wait's end to the next, key events are applied at
// their periods, and checkpoints let the caller look at everything the game did at a period
// before time moves past it. Within a period: tone playback steps (the speaker does it by its
// own arithmetic), then the period's input events, then the game runs if its wait is over,
// then the period's checkpoint.
class VirtualHost : public Host {
 public:
  explicit VirtualHost(Keyboard& keyboard, std::int32_t startHundredths = kNoonHundredths);

  // Events must be added in order of period (never decreasing). An event for a period the
  // clock has already reached is applied at once: events at period 0, added before the game
  // starts, come before the program's first step.
  void AddInput(const InputEvent& event);
  // The key events come from source instead of AddInput's (which must not be used then), from
  // its first: those at periods the clock has reached are applied at once, as AddInput's are.
  // The source outlives the host.
  void UseInputs(InputSource& source);
  // The callback runs once per checkpoint period, after the game has finished with that
  // period (it waits for a later one); it may throw RunStopped.
  void AddCheckpoint(std::int64_t period);
  void SetCheckpointCallback(std::function<void(std::int64_t period)> callback);

  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override;
  void ToneQueued(const ToneRecord& tone) override;
  std::int32_t StartHundredths() const override { return startHundredths_; }

  // Every tone queued so far, in order.
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  // The period the virtual clock has reached.
  std::int64_t Period() const { return period_; }

 protected:
  // Called as the clock is about to move on to period, before that period's events: a host
  // that paces the run (in real time) waits here, and may throw to leave the run there.
  virtual void Reaching(std::int64_t period) { (void)period; }

 private:
  void ApplyInput(const InputEvent& event);
  // The next key event not yet applied (nullptr: none), and a step past it.
  const InputEvent* PendingInput() {
    if (source_ != nullptr) return source_->Peek();
    return nextInput_ < inputs_.size() ? &inputs_[nextInput_] : nullptr;
  }
  void TakeInput() {
    if (source_ != nullptr) {
      source_->Pop();
    } else {
      ++nextInput_;
    }
  }
  void FireCheckpointsUpTo(std::int64_t period);

  Keyboard& keyboard_;
  std::int32_t startHundredths_;
  std::vector<InputEvent> inputs_;
  std::size_t nextInput_ = 0;
  InputSource* source_ = nullptr;
  std::vector<std::int64_t> checkpoints_;
  std::size_t nextCheckpoint_ = 0;
  std::function<void(std::int64_t)> callback_;
  std::vector<ToneRecord> tones_;
  std::int64_t period_ = 0;
};

}  // namespace plonk
