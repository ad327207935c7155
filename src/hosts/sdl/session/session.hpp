#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "clips/clip_saver.hpp"
#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/realtime_host.hpp"
#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "hosts/realtime/wake.hpp"
#include "hosts/sdl/session/options.hpp"
#include "hosts/sdl/sound/audio_output.hpp"
#include "hosts/sdl/window/presenter.hpp"
#include "hosts/watch/watch.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "recording/recorder.hpp"

namespace plonk {

class Platform;
class WindowEvents;
struct WindowIcon;

// How a session ended.
enum class SessionEnd {
  WindowClosed,  // the player closed the window
  GameEnded,     // the game called EndProgram (or returned)
  FatalError,    // the game stopped on an error
  DisplayLost,   // the display server went away
  Signal,        // SIGINT, SIGTERM or SIGHUP
};

// The period a game has reached and where it ended, as its waits pass through; the rest is
// the real-time host's.
class ReachHost : public ForwardingHost {
 public:
  explicit ReachHost(Host& inner) : ForwardingHost(inner) {}

  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override;
  void Ending(std::int64_t at) override;

  // The period the game is at: the start of the wait it sleeps in, or the end of the one it
  // runs after. Any thread.
  std::int64_t Reached() const { return reached_.load(); }
  // Whether EndProgram was called.
  bool Ended() const { return ended_; }

 private:
  std::atomic<std::int64_t> reached_{0};
  bool ended_ = false;
};

// What one game, or one watched recording with its take-over, owns: its clock, inbox, sound
// and game thread. A recording dropped on the window starts a play of its own.
struct SessionPlay {
  explicit SessionPlay(const ProgramOptions& programOptions) : options(programOptions) {}
  SessionPlay(const SessionPlay&) = delete;
  SessionPlay& operator=(const SessionPlay&) = delete;

  ProgramOptions options;  // a watch goes on while the window is away, until taken over
  Keyboard keyboard;       // the game thread's alone: the window posts keys to the inbox
  Wake wake;               // the game's waits, on the clock and on the keys
  KeyInbox inbox{wake};
  ToneSchedule tones;
  ScreenMailbox mailbox;
  RealClock clock{wake};
  AudioOutput audio{clock, tones};
  RealtimeHost realtimeHost{keyboard, inbox, clock, mailbox, tones};
  ReachHost host{realtimeHost};
  Watch* watch = nullptr;  // while a recording is watched
  ClipRecording clipKeys;  // a game's keys for clips (F8), whether or not it is recorded

  Recorder* recorder = nullptr;        // the session's, when this play may record
  std::atomic<bool> recording{false};  // the recording has begun (a game, a take-over)
  std::atomic<int> requested{-1};      // a SessionEnd the window asked for
  std::atomic<bool> endTaken{false};   // SessionEnded has begun: it runs once
  std::atomic<bool> done{false};       // SessionEnded has run
  SessionEnd end = SessionEnd::WindowClosed;
  std::atomic<bool> gameParked{false};  // the game thread found the display lost second
  std::atomic<std::thread::id> gameId{};

  // Last, so that it goes first: joined before what it uses.
  std::jthread game;
};

// Every game and watched recording in the real window, from the recording's file to the last
// line on standard error. It owns the recorder and the window; each play runs through one loop
// (Play), and every end of a play, whatever caused it, goes through SessionEnded once, on the
// game thread: the recording's last line, the silence, the exit status and the message.
class Session {
 public:
  explicit Session(const ProgramOptions& options);
  // The shutdown order: the sound stops, every wait of the game's is ended and its thread
  // joined (it records the end), the recording is written out and synced, then the window
  // and SDL's objects go (they are members, destroyed after this body).
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Before SDL starts: the recording's file, when one was asked for. False with the message.
  bool OpenRecording(std::string& error);
  // SDL video must be up: the window, shaped as asked. False with the message.
  bool OpenWindow(const WindowIcon& icon, std::string& error);
  // Plays the game, or watches a recording in the window when one is given (plonk --play, a
  // game taken over recorded by the session's recorder), then every recording dropped on the
  // window in turn, until the session ends. Returns the exit status (0: closed, ended or a
  // signal; 1: a fatal error or the display lost).
  int Run(std::optional<WatchScript> watched, const std::function<void(Platform&)>& game);
  // The window's size and place, and the volume set with F9 or F10, back into the settings
  // file, for the next start.
  void KeepSettings();
  bool WindowOpen() const { return presenter_.Window() != nullptr; }

  // Called from the display's error handler on whichever thread found the display gone (the
  // first one only; another that finds it too waits to be ended): tells it once, ends the
  // play as SessionEnded does and ends the process with status 1.
  [[noreturn]] void DisplayLost(std::string_view displayName);

 private:
  // One play through the window's loop; next is a recording dropped on the window.
  int Play(SessionPlay& play, std::optional<WatchScript> watched,
           const std::function<void(Platform&)>& game, std::optional<WatchScript>& next);
  // The game thread's body, with its single top-level catch. A watch's normal return is its
  // quit or its live game's end.
  void GameMain(SessionPlay& play, bool watching, const std::function<void()>& body);
  // The one place a play's end is recorded, and a fatal error told (game thread). Runs once.
  void SessionEnded(SessionPlay& play, std::int64_t period, SessionEnd reason,
                    const std::string& message);
  // Ends the play from the window's side: every wait of the game's ends, and the game
  // thread finds reason as it leaves.
  void RequestEnd(SessionPlay& play, SessionEnd reason);
  // Silence, the game thread joined, the recording closed. Runs once a play.
  void Finish(SessionPlay& play);
  // The lost display's line, printed once whichever side finds it first.
  void TellDisplayLost(std::string_view displayName);

  const ProgramOptions& options_;
  std::optional<Recorder> recorder_;
  bool recorderUsed_ = false;  // a play has recorded: later plays record nothing

  Presenter presenter_;
  Uint32 gameDone_ = static_cast<Uint32>(-1);   // SDL event: the game thread has ended
  std::atomic<SessionPlay*> current_{nullptr};  // the play under way, for the display's loss
  std::atomic<bool> displayLost_{false};
  std::atomic<bool> displayTold_{false};
};

}  // namespace plonk
