#pragma once

// How a gamepad's buttons and left stick become the game's keys. Pure and header-only, like
// key_mapping.hpp: SDL's game-controller enums only, and time passed in, so that the repeat
// timing is tested without a pad or a clock.
#include <SDL2/SDL_gamecontroller.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "hosts/realtime/key_actions.hpp"
#include "platform/keyboard.hpp"

namespace plonk {

// The d-pad and the stick's left and right are the held arrow keys, repeated as a keyboard
// repeats them; every button is a key (the title, the captions and the exit screen take any).
class PadMapper {
 public:
  using Clock = std::chrono::steady_clock;
  // A held direction repeats after kRepeatDelay, then every kRepeatInterval (about 11 a
  // second), as a keyboard's does.
  static constexpr std::chrono::milliseconds kRepeatDelay{500};
  static constexpr std::chrono::milliseconds kRepeatInterval{90};
  // How far the stick leans before it counts as held, and back before it is let go.
  static constexpr int kStickOn = 16000;
  static constexpr int kStickOff = 12000;

  // The key a button gives (d-pad left and right are directions, not single presses).
  static Key ButtonKey(SDL_GameControllerButton button);

  KeyActions ButtonDown(SDL_GameControllerButton button, Clock::time_point now);
  KeyActions ButtonUp(SDL_GameControllerButton button, Clock::time_point now);
  KeyActions Axis(SDL_GameControllerAxis axis, int value, Clock::time_point now);
  // The repeats due by now.
  KeyActions Tick(Clock::time_point now);
  // How long until the next repeat (for the event wait); a negative count when none is due.
  std::chrono::milliseconds UntilNext(Clock::time_point now) const;
  // The pad went away, or the window did: nothing stays held and nothing repeats until the
  // pad is pressed again.
  void Release();

 private:
  static KeyAction Press(Key key) { return {KeyAction::Kind::Press, key}; }
  // -1 left, 1 right, 0 neither: the d-pad wins over the stick.
  int Direction() const;
  KeyActions Update(Clock::time_point now);

  bool dpadLeft_ = false;
  bool dpadRight_ = false;
  int stick_ = 0;
  int held_ = 0;
  Clock::time_point nextRepeat_{};
};

inline Key PadMapper::ButtonKey(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return {KeyKind::Up, 0};
    case SDL_CONTROLLER_BUTTON_B:
      return {KeyKind::Enter, 0};
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return {KeyKind::Down, 0};
    case SDL_CONTROLLER_BUTTON_Y:
      return {KeyKind::Char, 's'};
    case SDL_CONTROLLER_BUTTON_BACK:
      return {KeyKind::Escape, 0};
    case SDL_CONTROLLER_BUTTON_START:
      return {KeyKind::Char, 'h'};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return {KeyKind::Left, 0};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return {KeyKind::Right, 0};
    default:
      // Shoulders, stick clicks, the guide: a key that does nothing in play.
      return {KeyKind::Space, 0};
  }
}

inline int PadMapper::Direction() const {
  if (dpadLeft_ != dpadRight_) return dpadLeft_ ? -1 : 1;
  return stick_;
}

inline KeyActions PadMapper::Update(Clock::time_point now) {
  KeyActions out;
  const int direction = Direction();
  if (direction != held_) {
    held_ = direction;
    if (held_ != 0) {
      out.Add(Press({held_ < 0 ? KeyKind::Left : KeyKind::Right, 0}));
      nextRepeat_ = now + kRepeatDelay;
    }
  }
  return out;
}

inline KeyActions PadMapper::ButtonDown(SDL_GameControllerButton button, Clock::time_point now) {
  if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) {
    dpadLeft_ = true;
    return Update(now);
  }
  if (button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
    dpadRight_ = true;
    return Update(now);
  }
  KeyActions out;
  out.Add(Press(ButtonKey(button)));
  return out;
}

inline KeyActions PadMapper::ButtonUp(SDL_GameControllerButton button, Clock::time_point now) {
  if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) dpadLeft_ = false;
  if (button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) dpadRight_ = false;
  return Update(now);
}

inline KeyActions PadMapper::Axis(SDL_GameControllerAxis axis, int value, Clock::time_point now) {
  if (axis != SDL_CONTROLLER_AXIS_LEFTX) return {};
  // Two thresholds, so that a stick resting near one does not chatter.
  if (stick_ == 0) {
    if (value <= -kStickOn) stick_ = -1;
    if (value >= kStickOn) stick_ = 1;
  } else if (value * stick_ < kStickOff) {
    stick_ = value <= -kStickOn ? -1 : value >= kStickOn ? 1 : 0;
  }
  return Update(now);
}

inline KeyActions PadMapper::Tick(Clock::time_point now) {
  KeyActions out;
  if (held_ == 0) return out;
  // One press per tick at most: a late tick does not burst out the repeats it missed.
  if (now >= nextRepeat_) {
    out.Add(Press({held_ < 0 ? KeyKind::Left : KeyKind::Right, 0}));
    nextRepeat_ += kRepeatInterval;
    if (nextRepeat_ <= now) nextRepeat_ = now + kRepeatInterval;
  }
  return out;
}

inline std::chrono::milliseconds PadMapper::UntilNext(Clock::time_point now) const {
  if (held_ == 0) return std::chrono::milliseconds(-1);
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(nextRepeat_ - now));
}

inline void PadMapper::Release() {
  dpadLeft_ = dpadRight_ = false;
  stick_ = 0;
  held_ = 0;
}

}  // namespace plonk
