/*
 * Turns a collision into a new heading in ballAngle and leaves position and speed alone, so the
 * ball clears the obstacle only when StepBall next moves it.
 */
#include <cmath>
#include <cstdlib>

#include "game/ball/ball.hpp"

namespace plonk {

void Bounce(Game& g, std::int16_t side) {
  GameState& s = g.state;
  if (s.soundOn == 1) {
    for (int counter = 200; counter <= 300; counter += 10)
      g.io.PlayTone(10 * counter, 0.1);
  } else {
    g.io.PlayTone(kSilentTone, 1);
  }

  // A ball heading away from the side it met comes out outside -180..180: stuck.
  const double a = s.ballAngle;
  const double sideTurn = 180 * side;
  double heading = a;
  // Whole-degree headings match one quarter: 30 becomes -30 at side 1 and 150 at side 0. A heading
  // already outside -180..180 matches none and stays stuck.
  if (a >= 0 && a <= 90) {
    heading = (180 - a) - sideTurn;
  } else if (a >= -90 && a <= -1) {
    heading = (-180 - a) - sideTurn;
  } else if (a >= -180 && a <= -91) {
    heading = (std::abs(a) - 180 * std::abs(side)) + 180;
  } else if (a >= 91 && a <= 180) {
    heading = -std::abs(a) + (sideTurn - 180);
  }
  s.ballAngle = static_cast<float>(heading);
}

}  // namespace plonk
