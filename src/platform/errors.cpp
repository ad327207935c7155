/*
 * Throws the platform's two fatal errors, each with its fixed message.
 */
#include "platform/errors.hpp"

namespace plonk {

void IllegalFunctionCall() {
  throw FatalError("Illegal function call");
}

void OverflowError() {
  throw FatalError("Overflow");
}

}  // namespace plonk
