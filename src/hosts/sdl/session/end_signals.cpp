#include "hosts/sdl/session/end_signals.hpp"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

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
#ifdef SIGHUP
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
#else
  // No hang-up where there are no terminals of that kind; on Windows the console's Ctrl+C and
  // its closing come as SIGINT and SIGTERM.
  for (const int signal : {SIGINT, SIGTERM})
    std::signal(signal, &OnEndSignal);
  OnStopRequest(&OnEndSignal);
#endif
}

int CaughtEndSignal() {
  return caught.load(std::memory_order_relaxed);
}

}  // namespace plonk
