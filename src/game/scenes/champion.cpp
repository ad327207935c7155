#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "game/scenes/scenes.hpp"

namespace plonk {
namespace {

// The three decimal digits of a hidden-mode code, as typed on the keypad: "2 5 0".
constexpr std::array<char, 5> SpelledCode(std::uint8_t code) {
  return {static_cast<char>('0' + code / 100), ' ', static_cast<char>('0' + code / 10 % 10), ' ',
          static_cast<char>('0' + code % 10)};
}

// One line made of a head, a spelled code and a tail, printed as one text. A screen row holds
// 40 characters; whatever would run past them is left out rather than written past the line.
void PrintCodeLine(Game& g, std::string_view head, std::uint8_t code, std::string_view tail) {
  std::array<char, 40> line{};
  const auto digits = SpelledCode(code);
  std::size_t length = 0;
  for (std::string_view part : {head, std::string_view(digits.data(), digits.size()), tail}) {
    const std::size_t taken = std::min(part.size(), line.size() - length);
    std::copy_n(part.begin(), taken, line.begin() + static_cast<std::ptrdiff_t>(length));
    length += taken;
  }
  g.io.PrintText(std::string_view(line.data(), length), true);
}

}  // namespace

void ShowChampion(Game& g) {
  const GameState& s = g.state;
  g.io.ClearScreen();
  g.io.SetTextColour(14);
  g.io.PlayTone(kSilentTone, 30);
  g.io.PrintText("     YOU ARE THE ULTIMATE CHAMPION!     ", true);
  g.io.PrintText("                                        ", true);

  if (s.soundOn == 1) {
    g.io.PlayTone(400, 3);
    g.io.PlayTone(600, 4);
    g.io.PlayTone(450, 5);
    g.io.PlayTone(600, 8);
    g.io.PlayTone(300, 0.1);
    g.io.PlayTone(200, 2);
  } else {
    g.io.PlayTone(kSilentTone, 30);
  }

  for (int i = 0; i < 9; ++i)
    g.io.PrintText("", true);  // rows 3 to 11 stay blank

  g.io.SetTextColour(9);
  g.io.PrintText("Tell Quil you won...                    ", true);
  g.io.PrintText("         and he might give you a nickel!", true);

  if (s.soundOn == 1) {
    g.io.PlayTone(kSilentTone, 5);
    for (int i = 0; i < 4; ++i) {
      if (i > 0) g.io.PlayTone(kSilentTone, 0.5);
      g.io.PlayTone(200, 2);
    }
    g.io.PlayTone(kSilentTone, 30);
  } else {
    g.io.PlayTone(kSilentTone, 30);
  }

  if (s.autoplay == 0) {
    // Won by the player: tell how the game plays itself.
    g.io.SetTextColour(8);
    g.io.SetTextPosition(3, 1);
    g.io.PrintText("Secret: during game, hold down ALT key  ", true);
    g.io.SetTextColour(8);
    g.io.SetTextPosition(4, 1);
    PrintCodeLine(g, " while typing ", kAutoplayCode, " for autoplay. ");
  } else {
    // Won by autoplay: take the title's exclamation mark back and tell the other secret.
    g.io.SetTextPosition(1, 1);
    g.io.SetTextColour(2);
    g.io.PrintText("     YOU ARE THE ULTIMATE CHAMPION ", true);
    g.io.SetTextPosition(3, 1);
    g.io.SetTextColour(10);
    g.io.PrintText("...NOT! Try to beat it without cheating!", true);
    g.io.SetTextPosition(5, 1);
    g.io.SetTextColour(8);
    g.io.PrintText("Except for this cheat: hold down ALT    ", true);
    g.io.SetTextPosition(6, 1);
    g.io.SetTextColour(8);
    PrintCodeLine(g, "   key and type ", kFastPaddleCode, " for faster Paddle.");
  }

  g.io.Pause(15);
  g.io.EndProgram();
}

}  // namespace plonk
