#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clips/clip_saver.hpp"
#include "hosts/sdl/input/bindings.hpp"
#include "hosts/sdl/input/gamepads.hpp"
#include "hosts/sdl/input/key_mapping.hpp"
#include "hosts/sdl/session/options.hpp"
#include "platform/screen.hpp"

namespace plonk {

class AudioOutput;
class KeyInbox;
class Presenter;
class RealClock;
class ScreenMailbox;

// The window's title: the game's name, "paused" while the player is away, a note for a moment
// ("saved NAME" for a screenshot, "volume N").
std::string WindowTitle(std::string_view base, bool paused, std::string_view note);

// What the window's own thread does with the player's events: keys and pads to the inbox,
// F12's screenshots, fullscreen, the pause while the window is away, the title.
class WindowEvents {
 public:
  using Steady = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kNoteShown{2};

  WindowEvents(const ProgramOptions& options, SDL_Window* window, Presenter& presenter,
               KeyInbox& inbox, RealClock& clock, ScreenMailbox& mailbox);

  // Starts the gamepads (the game goes on without them).
  void OpenGamepads() { pads_.Open(); }
  // The sound the volume keys turn up and down; it gets the settings' volume now.
  void SetAudio(AudioOutput* audio);

  // One event; returns whether the window needs drawing afresh.
  bool Handle(const SDL_Event& event);
  // The end of a batch of events: a key-down still waiting for its text, the pads' repeats,
  // the title's timeout.
  void Idle(Steady::time_point now);
  // How long the event wait may last for Idle's work (-1: no limit).
  int MillisToNext(Steady::time_point now) const;

  bool Closing() const { return closing_; }
  // Whether a key-down is one of the window's own (a screenshot, the volume, fullscreen), which
  // Handle acts on whatever else has the keys.
  bool ForTheWindow(const SDL_KeyboardEvent& key) const {
    return binder_.ForTheWindow(key.keysym.sym, key.keysym.mod);
  }
  // Something the player must know that lasts (a recording given up): kept in the title.
  void ShowNotice(const std::string& notice);
  // What the clip key (F8) makes a clip of, asked when it is pressed: the session's keys up
  // to the period reached, or the recording watched up to the period shown. Without it the
  // key says there are no clips here.
  void SetClips(std::function<ClipSource()> source);

 private:
  bool HandleWindow(const SDL_WindowEvent& event);
  // A window action bound to a key or button; returns whether the window needs drawing afresh.
  bool Act(Control control, bool repeat);
  void StepVolume(int step);
  void ShowNote(std::string note);
  void TakeShot();
  void SaveClip();
  void UpdateAway();
  void UpdateTitle();

  const ProgramOptions& options_;
  SDL_Window* window_;
  Presenter& presenter_;
  KeyInbox& inbox_;
  RealClock& clock_;
  ScreenMailbox& mailbox_;
  KeyMapper mapper_;
  KeyBinder binder_;
  Gamepads pads_;
  AudioOutput* audio_ = nullptr;
  int volume_ = 100;
  bool closing_ = false;
  // Away: the window lost focus, having had it, or was minimised.
  bool hadFocus_ = false;
  bool focused_ = false;
  bool minimised_ = false;
  bool away_ = false;
  std::string notice_;
  std::string note_;  // shown in the title until noteUntil_
  Steady::time_point noteUntil_{};
  std::filesystem::path shotsFolder_;
  std::uint64_t shotGeneration_ = 0;
  Screen::Pixels shotPixels_{};
  std::function<ClipSource()> clipSource_;
  std::optional<ClipSaver> clips_;
};

}  // namespace plonk
