/*
 * Opens pads as SDL reports them and keeps each, with its own mapper for held directions, under
 * its joystick instance ID. A button passes through the binder, then goes to that pad's mapper,
 * straight to the inbox as a game key, or onto a queue of window actions for the caller to drain.
 * Held directions repeat only as Tick is called, and MillisToNext tells how long the caller may
 * sleep before that.
 */
#include "hosts/sdl/input/gamepads.hpp"

#include "hosts/realtime/key_inbox.hpp"

namespace plonk {

Gamepads::~Gamepads() {
  // Controllers are closed while the subsystem still runs, and it is quit only if Open started it,
  // which keeps SDL's count balanced.
  for (auto& [id, pad] : pads_)
    SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::Open() {
  subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  // The pads already plugged in come as device-added events too.
  return subsystem_;
}

bool Gamepads::Handle(const SDL_Event& event, KeyInbox& inbox) {
  const auto now = std::chrono::steady_clock::now();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // An added event carries a device index, the later ones an instance ID, so the ID is asked
      // of the opened controller.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      // SDL counts opens of the same pad: the extra close gives back only the second one, and the
      // stored pointer stays good.
      if (pads_.count(id) != 0) {
        SDL_GameControllerClose(controller);  // already open (added twice)
      } else {
        pads_[id].controller = controller;
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = pads_.find(event.cdevice.which);
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto it = pads_.find(event.cbutton.which);
      if (it == pads_.end()) return true;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      // Press and release are translated alike, so a button bound to Left both sets and clears the
      // mapper's d-pad state.
      const ButtonBinder::Result bound =
          binder_.Translate(static_cast<SDL_GameControllerButton>(event.cbutton.button));
      KeyActions actions;
      switch (bound.kind) {
        case ButtonBinder::Result::Kind::Button:
          actions = down ? it->second.mapper.ButtonDown(bound.button, now)
                         : it->second.mapper.ButtonUp(bound.button, now);
          break;
        case ButtonBinder::Result::Kind::Game:
          if (down) actions.Add({KeyAction::Kind::Press, bound.key});
          break;
        case ButtonBinder::Result::Kind::Window:
          if (down) windowActions_.push_back(bound.window);
          break;
      }
      inbox.Post(actions.View());
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(event.caxis.which);
      if (it == pads_.end()) return true;
      const KeyActions actions = it->second.mapper.Axis(
          static_cast<SDL_GameControllerAxis>(event.caxis.axis), event.caxis.value, now);
      inbox.Post(actions.View());
      return true;
    }
    default:
      return false;
  }
}

std::optional<Control> Gamepads::TakeWindowAction() {
  if (windowActions_.empty()) return std::nullopt;
  const Control control = windowActions_.front();
  windowActions_.pop_front();
  return control;
}

void Gamepads::Tick(std::chrono::steady_clock::time_point now, KeyInbox& inbox) {
  for (auto& [id, pad] : pads_) {
    const KeyActions actions = pad.mapper.Tick(now);
    if (actions.count > 0) inbox.Post(actions.View());
  }
}

void Gamepads::Release() {
  for (auto& [id, pad] : pads_)
    pad.mapper.Release();
}

int Gamepads::MillisToNext(std::chrono::steady_clock::time_point now) const {
  int next = -1;
  // The soonest repeat wins: waits of -1, 90 and 40 give 40, and 0 means one is already due.
  for (const auto& [id, pad] : pads_) {
    const auto wait = pad.mapper.UntilNext(now).count();
    if (wait >= 0 && (next < 0 || wait < next)) next = static_cast<int>(wait);
  }
  return next;
}

}  // namespace plonk
