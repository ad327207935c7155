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

// Thrown by EndProgram (and by a host that is shut down); each main catches it.
struct ProgramEnded {};

[[noreturn]] void IllegalFunctionCall();
[[noreturn]] void OverflowError();

}  // namespace plonk
