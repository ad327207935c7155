#pragma once

#include <array>
#include <cstdint>

#include "platform/key_text.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"

namespace plonk {

// Every game-wide variable, in the order of the record. Integers are 16-bit, reals singles.
// Flags held in singles are compared with 1 and 0 and toggled as |flag - 1|.
struct GameState {
  std::array<std::int16_t, 25> bricks{};  // 1..24; element 0 is never used
  std::int16_t fieldLeft = 0;
  std::int16_t fieldTop = 0;
  std::int16_t paddleX = 0;
  std::int16_t missiles = 0;
  std::int16_t lasers = 0;
  std::int16_t level = 0;
  std::int16_t column = 0;
  float ballX = 0;
  float ballY = 0;
  float ballSpeed = 0;
  float ballAngle = 0;
  float lives = 0;
  float ballSpin = 0;
  ImageBuffer laserIcon{};
  ImageBuffer missileIcon{};
  ImageBuffer warpIcon{};
  float soundOn = 0;
  float brickY = 0;
  float stage = 0;
  float stageCleared = 0;
  float autoplay = 0;
  float fromHelp = 0;
  KeyText key{};
  float fastPaddle = 0;
};

// The character codes typed with Alt on the keypad that switch the hidden modes.
// A tone above hearing: it paces the game in silence, whether the sound is on or off.
inline constexpr int kSilentTone = 30000;

inline constexpr std::uint8_t kAutoplayCode = 250;
inline constexpr std::uint8_t kFastPaddleCode = 251;

struct Game;

// Looks at the game after each pass of the play loop (the random-play tests check the state's
// ranges there). The game never depends on what it does.
class PassObserver {
 public:
  virtual ~PassObserver() = default;
  virtual void AfterPass(const Game& g) = 0;
};

// The one context every game operation takes: the state and the platform services.
struct Game {
  explicit Game(Platform& platform) : io(platform) {}
  GameState state;
  Platform& io;
  PassObserver* observer = nullptr;
};

}  // namespace plonk
