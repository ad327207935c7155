#include "hosts/realtime/realtime_host.hpp"

#include "platform/screen.hpp"

namespace plonk {

void RealtimeHost::Show(const Screen& screen) {
  mailbox_.Publish(screen.Image());
}

std::int64_t RealtimeHost::Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) {
  tones_.FlushPosts();  // tones that found the sound's ring full go on before the wait
  const std::int64_t at = clock_.Wait(now, end, wakeOnKeyDown, inbox_);
  inbox_.Drain(keyboard_, at);
  return at;
}

void RealtimeHost::Ending(std::int64_t at) {
  tones_.Cut(at);
  tones_.Mute();
}

}  // namespace plonk
