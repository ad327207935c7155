#include "game/ball/ball.hpp"

namespace plonk {

namespace {

constexpr double kBallRadius = 3;
constexpr int kBallColour = 53;

// Moves the ball s pixels along heading a. The sideways share grows linearly with the angle
// from the vertical; |dx| + |dy| is always s. Headings outside -180..180 do not move.
void MoveBall(GameState& st) {
  const double a = st.ballAngle;
  const double s = st.ballSpeed;
  const double x = st.ballX;
  const double y = st.ballY;
  double newX = x;
  double newY = y;
  if (a == 180 || a == -180) {
    newY = y + s;
  } else if (a == 0) {
    newY = y - s;
  } else if (a == -90) {
    newX = x - s;
  } else if (a == 90) {
    newX = x + s;
  } else if (a >= -179 && a <= -91) {
    newX = x - (a + 180) * s / 90;
    newY = y + (90 - (a + 180)) * s / 90;
  } else if (a >= 91 && a <= 179) {
    newX = x + (180 - a) * s / 90;
    newY = y + (90 - (180 - a)) * s / 90;
  } else if (a >= -89 && a <= -1) {
    newX = x + s * a / 90;
    newY = y - (a + 90) * s / 90;
  } else if (a >= 1 && a <= 89) {
    newX = x + s * a / 90;
    newY = y - (90 - a) * s / 90;
  }
  st.ballX = static_cast<float>(newX);
  st.ballY = static_cast<float>(newY);
}

}  // namespace

bool BallStuck(const GameState& s) {
  return s.ballAngle < -180 || s.ballAngle > 180;
}

void ServeBall(Game& g) {
  GameState& s = g.state;
  g.io.DrawEllipse(s.ballX, s.ballY, kBallRadius, 0, s.ballSpin);
  s.ballSpin = 0;
  s.ballX = 162;
  s.ballY = 150;
  s.ballSpeed = 0;
  g.io.SeedRandom(static_cast<double>(g.io.ReadClock()));
  const double side = Floor(double(g.io.NextRandom()) * 2) + 1;
  const double angle = Floor(double(g.io.NextRandom()) * 44) + 11;
  // Up and to the right on side 1, up and to the left on side 2.
  if (side == 1) {
    s.ballAngle = static_cast<float>(angle);
  } else if (side == 2) {
    s.ballAngle = static_cast<float>(-angle);
  }
}

void StepBall(Game& g) {
  GameState& s = g.state;
  Platform& io = g.io;
  if (s.autoplay == 1) AutoSteer(g);

  // This read takes whatever key is waiting; only Down is acted on here.
  const KeyText key = io.ReadKey();
  if (key == KeyText::Extended(scan::kDown) && (s.ballAngle < -180 || s.ballAngle > 180)) {
    ServeBall(g);
  }

  // Each check sees what the checks before it have left.
  if (s.ballX < 28) Bounce(g, -1);
  if (s.ballX > 308) Bounce(g, 1);
  if (s.ballY <= 9 * s.level + 34) CheckBricks(g);
  if (s.ballY >= 176 - double(s.ballSpeed)) CheckPaddle(g);
  if (s.ballY > 187) LoseBall(g);

  // Inaudible; it paces the step.
  io.PlayTone(kSilentTone, 0.2);

  io.DrawEllipse(s.ballX, s.ballY, kBallRadius, 0, s.ballSpin);
  if (s.ballSpin > 5) s.ballSpin = 0;
  s.ballSpin = static_cast<float>(double(s.ballSpin) + 0.5);
  if (s.ballSpeed < s.stage) s.ballSpeed = static_cast<float>(double(s.ballSpeed) + 0.01);
  MoveBall(s);
  io.DrawEllipse(s.ballX, s.ballY, kBallRadius, kBallColour, s.ballSpin);
}

}  // namespace plonk
