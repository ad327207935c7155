/*
 * Prints a table of coloured text rows over the playfield, then waits for a key. The fromHelp flag
 * it leaves makes ResumePlay blank the field before repainting frame, wall and paddle.
 */
#include <array>
#include <string_view>

#include "game/flow/flow.hpp"
#include "game/game.hpp"

namespace plonk {

namespace {

struct HelpLine {
  int row;
  int colour;
  std::string_view text;
};

// Rows run upward to 22, the row ShowHelp tests for to hold the cursor, so moving the last line
// means changing that test too.
constexpr std::array<HelpLine, 14> kHelpLines = {{
    {9, 49, "Right and left move Paddle."},
    {10, 50, "Up shoots laser, amount is shown on "},
    {11, 50, " panel in red when you get lasers.  "},
    {12, 51, "Enter shoots missile. # of missiles "},
    {13, 51, " appears on the panel in orange.    "},
    {14, 52, "Once you break a hole through the   "},
    {15, 52, " barrier, then send the ball through"},
    {16, 52, " to win the level and get the item. "},
    {17, 53, "In case of emergency, push [Down]   "},
    {18, 54, " (resets ball if ball gets stuck.)  "},
    {19, 55, "[s] turns sound off and on.         "},
    {20, 56, "If you beat the game 3 times you are"},
    {21, 56, "   the champion.                    "},
    {22, 21, "Press a key to return to game..."},
}};

}  // namespace

void ShowHelp(Game& g) {
  for (const HelpLine& line : kHelpLines) {
    g.io.SetTextColour(line.colour);
    g.io.SetTextPosition(line.row, 4);
    // The last line leaves the cursor behind it.
    g.io.PrintText(line.text, line.row != 22);
  }
  // The queued key is taken by StepBall's own read on the next pass, so pressing h here does not
  // reopen the help.
  g.io.Pause(0);
  g.state.fromHelp = 1;
}

}  // namespace plonk
