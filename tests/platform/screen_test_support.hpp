#pragma once

#include <set>
#include <string>
#include <utility>

#include "platform/errors.hpp"
#include "platform/screen.hpp"

namespace plonk::test {

using Points = std::set<std::pair<int, int>>;

// Every pixel that is not colour 0.
inline Points LitPixels(const Screen& screen) {
  Points lit;
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      if (screen.At(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// The message of the FatalError that call throws, or "" if it throws none.
template <typename Call>
std::string FatalMessage(Call call) {
  try {
    call();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

}  // namespace plonk::test
