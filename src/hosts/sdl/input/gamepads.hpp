#pragma once

#include <SDL.h>

#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "hosts/realtime/key_actions.hpp"
#include "hosts/sdl/input/bindings.hpp"
#include "hosts/sdl/input/pad_mapping.hpp"

namespace plonk {

class KeyInbox;

// The gamepads plugged in, opened and closed as they come and go; their buttons and sticks
// go to the key inbox like the keyboard's keys.
class Gamepads {
 public:
  Gamepads() = default;
  explicit Gamepads(const Bindings& bindings) : binder_(bindings) {}
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Starts SDL's game-controller subsystem; false when it cannot (the game goes on without).
  bool Open();
  // Takes a controller event; false when the event is not one.
  bool Handle(const SDL_Event& event, KeyInbox& inbox);
  // The window's actions (fullscreen, screenshot, volume) pressed on a pad, oldest first.
  std::optional<Control> TakeWindowAction();
  // Posts the repeats of held directions that are due.
  void Tick(std::chrono::steady_clock::time_point now, KeyInbox& inbox);
  // The window is away: every held direction is let go, so that no repeats pile up for the
  // game's return.
  void Release();
  // How long the event wait may last before a repeat is due (-1: none held).
  int MillisToNext(std::chrono::steady_clock::time_point now) const;

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    PadMapper mapper;
  };
  std::map<SDL_JoystickID, Pad> pads_;
  ButtonBinder binder_;
  std::deque<Control> windowActions_;
  bool subsystem_ = false;
};

}  // namespace plonk
