#include <cmath>

#include "game/ball/ball.hpp"
#include "game/flow/flow.hpp"
#include "game/game.hpp"
#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"
#include "game/weapons/weapons.hpp"

namespace plonk {

namespace {

constexpr KeyText kDownKey = KeyText::Extended(scan::kDown);
constexpr KeyText kLeftKey = KeyText::Extended(scan::kLeft);
constexpr KeyText kRightKey = KeyText::Extended(scan::kRight);
constexpr KeyText kUpKey = KeyText::Extended(scan::kUp);
constexpr KeyText kAutoplayKey = KeyText::Char(kAutoplayCode);
constexpr KeyText kFastPaddleKey = KeyText::Char(kFastPaddleCode);
constexpr KeyText kSoundKey = KeyText::Char('s');
constexpr KeyText kEnterKey = KeyText::Char(13);
constexpr KeyText kHelpKey = KeyText::Char('h');
constexpr KeyText kBackspaceKey = KeyText::Char(8);
constexpr KeyText kEscapeKey = KeyText::Char(27);

// 6 pixels, 12 in the fast-paddle mode. The arrows move the paddle only when the whole step
// stays within 0..240: outside autoplay the paddle is always on a multiple of 6, where this is
// the same as "above 6 x fastPaddle" and "below 240 - 6 x fastPaddle", and autoplay, which
// leaves it on any pixel, can then no longer be pushed into a side wall.
std::int16_t ArrowStep(const GameState& s) {
  return RoundToInteger(6 + 6 * s.fastPaddle);
}

// Erases the paddle, puts it on the largest multiple of step not above it and draws it there.
void SnapPaddle(Game& g, double step) {
  GameState& s = g.state;
  ErasePaddle(g);
  s.paddleX = RoundToInteger(Floor(s.paddleX / step) * step);
  MovePaddle(g, 0);
}

// The third ball is lost: the message and its tune; the same stage then begins again.
void ShowDeath(Game& g) {
  Platform& io = g.io;
  io.SetTextPosition(20, 4);
  io.SetTextColour(4);
  io.PrintText("You died.", true);
  if (g.state.soundOn == 1) {
    constexpr int kTune[] = {800, 700, 600, 700, 600, 500, 600, 500};
    for (int frequency : kTune)
      io.PlayTone(frequency, 3);
    io.PlayTone(400, 6);
  } else {
    io.PlayTone(kSilentTone, 21);
  }
}

[[noreturn]] void ExitGame(Game& g) {
  Platform& io = g.io;
  io.SetTextPosition(23, 2);
  io.SetTextColour(15);
  io.PrintText("Press a key to exit", false);
  io.SetTextColour(9);
  io.PrintText(" T.", false);
  io.SetTextColour(12);
  io.PrintText("W.", false);
  io.SetTextColour(10);
  io.PrintText("G.", true);
  io.DrawBox(7, 175, 215, 184, 122);
  io.DrawBox(6, 174, 216, 185, 74);
  io.DrawBox(5, 173, 217, 186, 122);
  io.Pause(0);
  io.EndProgram();
}

}  // namespace

void StartStage(Game& g) {
  GameState& s = g.state;
  Platform& io = g.io;
  io.ClearScreen();
  io.SetTextColour(53);
  io.SetTextPosition(12, 4);
  io.PrintText("             STAGE", false);
  io.PrintNumber(s.stage, true);
  io.Pause(1);
  s.stageCleared = 0;
  // Blanks the prize caption field.
  io.SetTextPosition(3, 24);
  io.SetTextColour(12);
  io.PrintText("                ", true);
  s.lives = 2;
  ServeBall(g);
  s.paddleX = 120;
  s.missiles = 0;
  s.lasers = 0;
  s.level = 1;
  ClearField(g);
  io.SetTextColour(15);
  SetUpLevel1(g);
}

void ResumePlay(Game& g) {
  GameState& s = g.state;
  if (s.fromHelp == 1) {
    s.fromHelp = 0;
    ClearField(g);  // removes the help text
  }
  DrawFrame(g);
  DrawWall(g);
  MovePaddle(g, 0);
}

Flow PlayLoop(Game& g) {
  GameState& s = g.state;
  for (;;) {
    if (s.stageCleared == 1) return Flow::StartStage;
    if (s.lives < 0) {
      ShowDeath(g);
      return Flow::StartStage;
    }
    StepBall(g);
    s.key = g.io.ReadKey();

    // One key per pass; a key whose condition fails does nothing.
    const KeyText& key = s.key;
    if (key == kDownKey) {
      if (BallStuck(s)) ServeBall(g);
    } else if (key == kLeftKey) {
      if (s.paddleX >= ArrowStep(s)) MovePaddle(g, -ArrowStep(s));
    } else if (key == kRightKey) {
      if (s.paddleX <= 240 - ArrowStep(s)) MovePaddle(g, ArrowStep(s));
    } else if (key == kUpKey) {
      if (s.lasers > 0) {
        FireLaser(g);
        DrawWall(g);
        MovePaddle(g, 0);
      }
    } else if (key == kAutoplayKey) {
      s.autoplay = std::fabs(s.autoplay - 1);
      // Autoplay leaves the paddle on any pixel; back to the grid of brick columns.
      if (s.autoplay == 0) SnapPaddle(g, 48);
    } else if (key == kFastPaddleKey) {
      s.fastPaddle = std::fabs(s.fastPaddle - 1);
      if (s.fastPaddle == 1) SnapPaddle(g, 24);
    } else if (key == kSoundKey) {
      s.soundOn = std::fabs(s.soundOn - 1);
    } else if (key == kEnterKey) {
      if (s.missiles > 0) {
        FireMissile(g);
        DrawWall(g);
      }
    } else if (key == kHelpKey) {
      ShowHelp(g);
      return Flow::ResumePlay;
    } else if (key == kBackspaceKey) {
      return Flow::StartStage;
    } else if (key == kEscapeKey) {
      ExitGame(g);
    }
    if (g.observer != nullptr) g.observer->AfterPass(g);
  }
}

}  // namespace plonk
