#include "hosts/sdl/end_signals.hpp"

#include <SDL.h>

#include <csignal>
#include <initializer_list>

#include "os/os.hpp"

namespace plonk {

namespace {

volatile std::sig_atomic_t caught = 0;

void OnEndSignal(int signal) {
  caught = signal;
}

}  // namespace

void CatchEndSignals() {
  caught = 0;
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
  return caught;
}

}  // namespace plonk
