#pragma once

#include <cstdint>

#include "platform/speaker.hpp"
#include "platform/timing.hpp"

namespace plonk {

class Screen;

// What a host supplies: how time passes while the game waits, and where key events come from
// (the host feeds the Keyboard it was given). Everything else is shared code.
class Host {
 public:
  virtual ~Host() = default;

  // Called by the game thread as it starts to wait: screen is the finished picture, shown
  // until the wait that follows ends. It stays valid and unchanged until then.
  virtual void Show(const Screen& screen) { (void)screen; }
  // Called by the game thread when it must wait from period now until period end (kForever
  // for no limit), right after Show. When wakeOnKeyDown is set the wait also ends at the first
  // period after now at which a key goes down. Returns the period at which the wait ended. May
  // throw HostQuit (the host shuts down) or any exception of the host's own (a scripted stop).
  virtual std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) = 0;
  // A tone was queued (the speaker has already placed it).
  virtual void ToneQueued(const ToneRecord& tone) { (void)tone; }
  // Playback was cut at period at (EndProgram, or a zero-length PlayTone).
  virtual void ToneCut(std::int64_t at) { (void)at; }
  // The time of day at period 0, in hundredths of a second since midnight.
  virtual std::int32_t StartHundredths() const = 0;
  // EndProgram was called at period at; the host gives the display back.
  virtual void Ending(std::int64_t at) { (void)at; }
};

// A host that passes every call on to another: a wrapper overrides only what it looks at.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  void Show(const Screen& screen) override { inner_.Show(screen); }
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override {
    return inner_.Wait(now, end, wakeOnKeyDown);
  }
  void ToneQueued(const ToneRecord& tone) override { inner_.ToneQueued(tone); }
  void ToneCut(std::int64_t at) override { inner_.ToneCut(at); }
  std::int32_t StartHundredths() const override { return inner_.StartHundredths(); }
  void Ending(std::int64_t at) override { inner_.Ending(at); }

 protected:
  Host& inner_;
};

}  // namespace plonk
