#pragma once

#include <stdexcept>
#include <string>

namespace plonk {

// A programming error of the platform services. The message is the one the player sees
// ("Illegal function call", "Overflow").
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// Thrown by EndProgram: the game's own end; each main catches it.
struct ProgramEnded {};

// Thrown by a host's wait once its session is over (the window closed, a signal, a watch left):
// the game unwinds to whoever runs it, which tells it from the game's own end.
struct HostQuit {};

[[noreturn]] void IllegalFunctionCall();
[[noreturn]] void OverflowError();

}  // namespace plonk
