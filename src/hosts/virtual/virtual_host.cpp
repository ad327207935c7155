/*
 * Drives a game's clock by jumping to the next period where a key event, a checkpoint or the end
 * of the wait falls. The game's calls to Wait move the clock; between jumps, due events go to the
 * keyboard and passed checkpoints go to the callback. Inputs and checkpoints are kept in order of
 * period, each list with an index that divides used entries from pending ones. A source given to
 * UseInputs takes the place of the input list.
 */
#include "hosts/virtual/virtual_host.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace plonk {

namespace {

// An AltCode counts as a key going down, so it ends a wait just as Press and Down do.
bool IsKeyDown(InputEvent::Type type) {
  return type != InputEvent::Type::Up;
}

}  // namespace

VirtualHost::VirtualHost(Keyboard& keyboard, std::int32_t startHundredths)
    : keyboard_(keyboard), startHundredths_(startHundredths) {}

void VirtualHost::AddInput(const InputEvent& event) {
  if (!inputs_.empty() && event.period < inputs_.back().period) {
    throw std::invalid_argument("input events must come in order of period");
  }
  // An event for a period the clock has already reached comes before the game's next step
  // there (at period 0, before the program starts).
  if (event.period <= period_ && nextInput_ == inputs_.size()) {
    // The index moves along with the list, so Wait will not apply this event a second time.
    inputs_.push_back(event);
    ++nextInput_;
    ApplyInput(event);
    return;
  }
  inputs_.push_back(event);
}

void VirtualHost::UseInputs(InputSource& source) {
  source_ = &source;
  while (const InputEvent* event = PendingInput()) {
    if (event->period > period_) break;
    // Copied first because the pointer from Peek is valid only until TakeInput pops the event.
    const InputEvent applied = *event;
    TakeInput();
    ApplyInput(applied);
  }
}

void VirtualHost::AddCheckpoint(std::int64_t period) {
  // Only the unfired part is searched: an insertion before nextCheckpoint_ would shift a fired
  // checkpoint back into the pending part, and it would fire twice.
  const auto unfired = checkpoints_.begin() + static_cast<std::ptrdiff_t>(nextCheckpoint_);
  const auto at = std::lower_bound(unfired, checkpoints_.end(), period);
  if (at != checkpoints_.end() && *at == period) return;  // one callback per period
  checkpoints_.insert(at, period);
}

void VirtualHost::SetCheckpointCallback(std::function<void(std::int64_t period)> callback) {
  callback_ = std::move(callback);
}

std::int64_t VirtualHost::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) {
  // The clock never goes back, even if now is behind it.
  period_ = std::max(period_, now);
  // Events at or before now came before the call: they never end this wait.
  while (const InputEvent* event = PendingInput()) {
    if (event->period > period_) break;
    const InputEvent applied = *event;
    TakeInput();
    ApplyInput(applied);
  }
  // A wait that is already over fires no checkpoint, as the game may still act at this period.
  if (end <= period_) return period_;
  // The game has finished with now.
  FireCheckpointsUpTo(period_);

  for (;;) {
    // Jump straight to the next period where something happens.
    std::int64_t next = end;
    // With the clock at 10, an end at 50, a key at 20 and a checkpoint at 30, the stops are 20, 30
    // and 50.
    if (const InputEvent* input = PendingInput()) next = std::min(next, input->period);
    if (nextCheckpoint_ < checkpoints_.size()) {
      next = std::min(next, checkpoints_[nextCheckpoint_]);
    }
    if (next == kForever) throw std::logic_error("the game waits forever with nothing scripted");
    // Called before period_ changes, so Period() still gives the old period there, and a throw
    // leaves the clock on it.
    Reaching(next);
    period_ = next;

    bool keyWentDown = false;
    while (const InputEvent* input = PendingInput()) {
      if (input->period != period_) break;
      const InputEvent event = *input;
      TakeInput();
      ApplyInput(event);
      keyWentDown = keyWentDown || IsKeyDown(event.type);
    }
    // This period's checkpoint stays pending on return: the game runs first, and its next wait for
    // a later period fires it.
    if ((wakeOnKeyDown && keyWentDown) || period_ == end) return period_;
    FireCheckpointsUpTo(period_);
  }
}

void VirtualHost::ToneQueued(const ToneRecord& tone) {
  tones_.push_back(tone);
}

void VirtualHost::ApplyInput(const InputEvent& event) {
  switch (event.type) {
    case InputEvent::Type::Press:
      keyboard_.Press(event.key);
      keyboard_.Release(event.key);
      break;
    case InputEvent::Type::Down:
      keyboard_.Press(event.key);
      break;
    case InputEvent::Type::Up:
      keyboard_.Release(event.key);
      break;
    case InputEvent::Type::AltCode: {
      const Key alt{KeyKind::Alt, 0};
      keyboard_.Press(alt);
      // The decimal digits, most significant first, without leading zeros.
      char digits[12];
      int count = 0;
      for (unsigned rest = event.code > 0 ? static_cast<unsigned>(event.code) : 0u; rest > 0;
           rest /= 10) {
        // Holds values 0 to 9, not characters, lowest first: 225 is stored as 5, 2, 2 and typed
        // backwards as 2, 2, 5. A code of 0 or less types no digits.
        digits[count++] = static_cast<char>(rest % 10);
      }
      while (count > 0) {
        const Key digit{KeyKind::Keypad, digits[--count]};
        keyboard_.Press(digit);
        keyboard_.Release(digit);
      }
      keyboard_.Release(alt);
      break;
    }
  }
}

void VirtualHost::FireCheckpointsUpTo(std::int64_t period) {
  while (nextCheckpoint_ < checkpoints_.size() && checkpoints_[nextCheckpoint_] <= period) {
    // Stepped past before the call, so a checkpoint whose callback throws still counts as fired.
    const std::int64_t checkpoint = checkpoints_[nextCheckpoint_++];
    if (callback_) callback_(checkpoint);
  }
}

}  // namespace plonk
