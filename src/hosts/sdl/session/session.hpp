#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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
  ProgramEnded,  // the game called EndProgram (or returned)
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

// One game in the real window, from the recording's file to the last line on standard error.
// It owns the recorder, the window and the game's thread, and every end of a session, whatever
// caused it, goes through SessionEnded on the game thread: the recording's last line, the
// silence, the exit status and the message.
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
  // Plays the game until the session ends; returns the exit status (0: closed, ended or a
  // signal; 1: a fatal error or the display lost).
  int Run(const std::function<void(Platform&)>& game);
  // Instead of Run: watches a recording in the window (plonk --play), a game taken over
  // recorded by the session's recorder.
  int Watch(WatchScript watched, const std::function<void(Platform&)>& game);
  // The window's size and place back into the settings file, for the next start.
  void KeepWindowPlace();
  bool WindowOpen() const { return presenter_.Window() != nullptr; }

  // Called from the display's error handler on the thread that found the display gone: tells
  // it first, ends the session as SessionEnded does and ends the process with status 1.
  [[noreturn]] void DisplayLost(std::string_view displayName);

 private:
  // The game thread's body, with its single top-level catch.
  void GameMain(const std::function<void(Platform&)>& game);
  // The one place a session's end is recorded, and a fatal error told (game thread).
  void SessionEnded(std::int64_t period, SessionEnd reason, const std::string& message);
  // Ends the session from the window's side: every wait of the game's ends, and the game
  // thread finds reason as it leaves.
  void RequestEnd(SessionEnd reason);
  // Silence, the game thread joined, the recording closed. Runs once.
  void Finish();
  void Complain(const std::string& message) const;

  const ProgramOptions& options_;
  std::optional<Recorder> recorder_;
  bool recording_ = false;  // the recorder is open and not closed yet

  Presenter presenter_;
  Keyboard keyboard_;  // the game thread's alone: the window posts keys to the inbox
  Wake wake_;          // the game's waits, on the clock and on the keys
  KeyInbox inbox_{wake_};
  ToneSchedule tones_;
  ScreenMailbox mailbox_;
  RealClock clock_{wake_};
  AudioOutput audio_{clock_, tones_};
  RealtimeHost realtimeHost_{keyboard_, inbox_, clock_, mailbox_, tones_};
  ReachHost host_{realtimeHost_};

  std::atomic<int> requested_{-1};  // a SessionEnd the window asked for
  std::atomic<bool> done_{false};   // SessionEnded has run
  SessionEnd end_ = SessionEnd::WindowClosed;
  Uint32 gameDone_ = static_cast<Uint32>(-1);  // SDL event: the game thread has ended
  bool finished_ = false;

  // Last, so that it goes first should Finish not have run: joined before what it uses.
  std::jthread game_;
};

}  // namespace plonk
