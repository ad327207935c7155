/*
 * Publishes the screen before each wait, so the window can show it while the game sleeps, and
 * silences tones at the end.
 */
#include "hosts/sdl/sdl_host.hpp"

#include "platform/screen.hpp"

namespace plonk {

std::int64_t SdlHost::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown,
                           const Screen& screen) {
  mailbox_.Publish(screen.Image());
  return clock_.Wait(now, end, wakeOnKeyDown, keyboard_);
}

void SdlHost::Ending(std::int64_t at) {
  tones_.Cut(at);
  tones_.Mute();
}

}  // namespace plonk
