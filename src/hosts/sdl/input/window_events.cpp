/*
 * Sorts SDL's events into game keys for the inbox and actions on the window itself, such as
 * fullscreen, volume, screenshots and clips. Keys pass the binder first and the key mapper after
 * it; pad events go through the gamepads, whose window actions are drained here. Handle returns
 * whether the window needs redrawing, while a wish to close is only recorded in a flag. Focus and
 * minimising together decide whether the clock is suspended. Idle does the timed work between
 * events, and MillisToNext bounds the wait until it is next needed.
 */
#include "hosts/sdl/input/window_events.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/sdl/sound/audio_output.hpp"
#include "hosts/sdl/window/presenter.hpp"
#include "hosts/sdl/window/screenshot.hpp"
#include "os/os.hpp"

namespace plonk {

// The pause mark and the note share one pair of brackets: base "X", paused, with note "volume 50"
// gives "X (paused, volume 50)". With neither, the base comes back unchanged.
std::string WindowTitle(std::string_view base, bool paused, std::string_view note) {
  std::string title(base);
  if (!paused && note.empty()) return title;
  title += " (";
  if (paused) title += "paused";
  if (paused && !note.empty()) title += ", ";
  title += note;
  title += ")";
  return title;
}

// The keyboard and the pads are built from the same settings. A volume the presenter has kept wins
// over the one in the settings.
WindowEvents::WindowEvents(const ProgramOptions& options, SDL_Window* window, Presenter& presenter,
                           KeyInbox& inbox, RealClock& clock, ScreenMailbox& mailbox)
    : options_(options),
      window_(window),
      presenter_(presenter),
      inbox_(inbox),
      clock_(clock),
      mailbox_(mailbox),
      binder_(Bindings::Of(options.settings.bindings)),
      pads_(Bindings::Of(options.settings.bindings)),
      volume_(presenter.KeptVolume().value_or(options.settings.volume)) {}

// Null means there is no sound output. The volume is still tracked then, and a later output starts
// at the current level.
void WindowEvents::SetAudio(AudioOutput* audio) {
  audio_ = audio;
  if (audio_ != nullptr) audio_->SetGain(VolumeGain(volume_));
}

bool WindowEvents::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closing_ = true;
      return false;
    case SDL_WINDOWEVENT:
      return HandleWindow(event.window);
    case SDL_KEYDOWN:
      // A key bound elsewhere than by default, and the window's own keys (the game never sees
      // those).
      if (const auto bound = binder_.KeyDown(event.key.keysym.sym, event.key.keysym.mod)) {
        // A key-down still waiting for its text is posted first, so that the game gets the keys in
        // the order they were pressed. The bound key itself bypasses the mapper.
        PostKeyActions(mapper_.Flush(), inbox_);
        if (bound->kind == BoundAction::Kind::Window)
          return Act(bound->window, event.key.repeat != 0);
        KeyActions actions;
        actions.Add(bound->game);
        PostKeyActions(actions, inbox_);
        return false;
      }
      if (PostKeyActions(mapper_.KeyDown(event.key.keysym.scancode, event.key.keysym.sym,
                                         event.key.keysym.mod, event.key.repeat != 0),
                         inbox_)) {
        presenter_.ToggleFullscreen();
        return true;
      }
      return false;
    case SDL_KEYUP:
      PostKeyActions(
          mapper_.KeyUp(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod),
          inbox_);
      return false;
    case SDL_TEXTINPUT:
      // The binder sees the text first and drops the character of a key it took; otherwise the
      // game would get both the bound key and the typed character.
      PostKeyActions(mapper_.Text(binder_.Text(event.text.text)), inbox_);
      return false;
    default: {
      PostKeyActions(mapper_.Flush(), inbox_);
      pads_.Handle(event, inbox_);
      bool redraw = false;
      // One event queues at most one action, but the queue is emptied all the same. Act stands on
      // the left of the || so that it runs even when a redraw is already wanted.
      while (const auto control = pads_.TakeWindowAction())
        redraw = Act(*control, false) || redraw;
      return redraw;
    }
  }
}

bool WindowEvents::HandleWindow(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closing_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Once set, hadFocus_ stays set: a window that opens in the background is not paused before
      // it has had the focus for the first time.
      hadFocus_ = focused_ = true;
      UpdateAway();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      UpdateAway();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimised_ = true;
      UpdateAway();
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimised_ = false;
      UpdateAway();
      break;
    default:
      break;
  }
  // Whatever the window event was, the picture is marked stale and a redraw asked for.
  presenter_.Invalidate();
  return true;
}

void WindowEvents::UpdateAway() {
  const bool away = options_.pauseAway && hadFocus_ && (!focused_ || minimised_);
  // Only a change goes further, so Suspend and Resume strictly alternate. Losing the focus and
  // then being minimised suspends once, and regaining the focus while still minimised does not
  // resume.
  if (away == away_) return;
  away_ = away;
  if (away_) {
    pads_.Release();
    clock_.Suspend();
  } else {
    clock_.Resume();
  }
  UpdateTitle();
}

void WindowEvents::UpdateTitle() {
  const std::string base =
      notice_.empty() ? std::string(Presenter::kTitle) : Presenter::kTitle + (" - " + notice_);
  SDL_SetWindowTitle(window_, WindowTitle(base, away_, note_).c_str());
}

void WindowEvents::ShowNotice(const std::string& notice) {
  notice_ = notice;
  UpdateTitle();
}

// Volume steps follow key repeat, so a held key keeps changing the level; the other actions ignore
// repeats, or holding the key would toggle or save again and again. Only fullscreen needs a
// redraw.
bool WindowEvents::Act(Control control, bool repeat) {
  switch (control) {
    case Control::Fullscreen:
      if (repeat) return false;
      presenter_.ToggleFullscreen();
      return true;
    case Control::Screenshot:
      if (!repeat) TakeShot();
      return false;
    case Control::VolumeDown:
      StepVolume(-kVolumeStep);
      return false;
    case Control::VolumeUp:
      StepVolume(kVolumeStep);
      return false;
    case Control::Clip:
      if (!repeat) SaveClip();
      return false;
    default:
      return false;
  }
}

// The new level is handed to the presenter to keep as well as to the sound output, and is shown
// even when there is no output.
void WindowEvents::StepVolume(int step) {
  volume_ = SteppedVolume(volume_, step);
  presenter_.KeepVolume(volume_);
  if (audio_ != nullptr) audio_->SetGain(VolumeGain(volume_));
  ShowNote("volume " + std::to_string(volume_));
}

// A new note replaces the one showing and starts its time afresh; Idle takes it down.
void WindowEvents::ShowNote(std::string note) {
  note_ = std::move(note);
  noteUntil_ = Steady::now() + kNoteShown;
  UpdateTitle();
}

void WindowEvents::TakeShot() {
  mailbox_.TakeNewer(shotGeneration_, shotPixels_);  // the newest picture the game published
  // The folder is settled at the first shot and kept for the later ones.
  if (shotsFolder_.empty())
    shotsFolder_ = options_.shots.empty() ? PicturesFolder() : PathOfUtf8(options_.shots);
  std::string error;
  const auto path = SaveShot(shotsFolder_, shotPixels_, std::time(nullptr), error);
  std::string note;
  if (path) {
    std::printf("plonk: screenshot saved to %s\n", Utf8OfPath(*path).c_str());
    std::fflush(stdout);
    note = "saved " + Utf8OfPath(path->filename());
  } else {
    std::fprintf(stderr, "plonk: %s\n", error.c_str());
    note = "screenshot not saved";  // the reason is on standard error
  }
  ShowNote(std::move(note));
}

void WindowEvents::SetClips(std::function<ClipSource()> source) {
  clipSource_ = std::move(source);
}

void WindowEvents::SaveClip() {
  if (!clipSource_) {
    ShowNote("no clips here");
    return;
  }
  // The source is asked anew for each clip, and a reason it gives for having none becomes the
  // note.
  ClipSource source = clipSource_();
  if (!source.unavailable.empty()) {
    ShowNote(source.unavailable);
    return;
  }
  // The clip saver is made at the first clip, so Idle has nothing to poll until then.
  if (!clips_) clips_.emplace(std::filesystem::path(), options_.settings.clipSeconds);
  const std::string note = clips_->Start(std::move(source.script), source.last, std::time(nullptr));
  ShowNote(note);
  // The title says so until the clip is saved.
  if (clips_->Busy()) noteUntil_ = Steady::time_point::max();
}

void WindowEvents::Idle(Steady::time_point now) {
  if (clips_) {
    if (auto outcome = clips_->TakeOutcome()) ShowNote(std::move(*outcome));
  }
  // The batch of events is over: a key-down whose text has not come is posted now.
  PostKeyActions(mapper_.Flush(), inbox_);
  if (!away_) pads_.Tick(now, inbox_);  // the game stands still: repeats would pile up
  if (!note_.empty() && now >= noteUntil_) {
    note_.clear();
    UpdateTitle();
  }
}

int WindowEvents::MillisToNext(Steady::time_point now) const {
  // While away, Idle does not tick the pads, so their repeats must not shorten the wait either.
  int next = away_ ? -1 : pads_.MillisToNext(now);
  if (!note_.empty()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(noteUntil_ - now).count();
    const int wait = static_cast<int>(std::max<std::int64_t>(left, 0));
    next = next < 0 ? wait : std::min(next, wait);
  }
  return next;
}

}  // namespace plonk
