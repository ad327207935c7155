#include "hosts/sdl/session/end_signals.hpp"

#include <SDL.h>

#include <atomic>

#include "os/os.hpp"

namespace plonk {

namespace {

// Set by the handler on whichever thread the signal lands, read by the main loop: a lock-free
// atomic is both safe in a handler and ordered between threads (a volatile is only the first).
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnEndSignal(int signal) {
  caught.store(signal, std::memory_order_relaxed);
}

}  // namespace

void CatchEndSignals() {
  caught.store(0);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchStopSignals(&OnEndSignal);
}

int CaughtEndSignal() {
  return caught.load(std::memory_order_relaxed);
}

}  // namespace plonk
