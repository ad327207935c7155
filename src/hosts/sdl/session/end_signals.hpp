#pragma once

namespace plonk {

// SIGINT, SIGTERM and SIGHUP (the terminal closed) end the session as a closed window does,
// recorded to the period reached: the handler only notes the signal, and the window's loop
// ends the session when it next looks. Call before SDL starts (SDL's own handlers are off).
void CatchEndSignals();
// The signal caught, or 0.
int CaughtEndSignal();

}  // namespace plonk
