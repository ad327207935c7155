#pragma once

#include <cstdint>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "hosts/realtime/screen_mailbox.hpp"
#include "hosts/realtime/tone_schedule.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"

namespace plonk {

// A real-time host (the SDL window's): waits on the real clock, shows each finished picture through
// the mailbox, hands the tones to the sound and, at the end of every wait, gives the game the keys
// that came in meanwhile. It makes no SDL call itself: the window and the audio device read
// the mailbox and the schedule on their own threads, and the window posts keys to the inbox.
class RealtimeHost : public Host {
 public:
  RealtimeHost(Keyboard& keyboard, KeyInbox& inbox, RealClock& clock, ScreenMailbox& mailbox,
               ToneSchedule& tones)
      : keyboard_(keyboard), inbox_(inbox), clock_(clock), mailbox_(mailbox), tones_(tones) {}

  // The picture goes to the mailbox, which the window reads.
  void Show(const Screen& screen) override;
  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override;
  void ToneQueued(const ToneRecord& tone) override { tones_.Add(tone); }
  void ToneCut(std::int64_t at) override { tones_.Cut(at); }
  std::int32_t StartHundredths() const override { return clock_.StartHundredths(); }
  // The sound stops at once; the window closes when the game thread has finished.
  void Ending(std::int64_t at) override;

 private:
  Keyboard& keyboard_;
  KeyInbox& inbox_;
  RealClock& clock_;
  ScreenMailbox& mailbox_;
  ToneSchedule& tones_;
};

}  // namespace plonk
