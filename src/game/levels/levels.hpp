#pragma once

#include "game/game_state.hpp"

namespace plonk {

// The four level set-ups: stock, serve, bricks, frame, prize icon, caption, wall.
void SetUpLevel1(Game& g);
void SetUpLevel2(Game& g);
void SetUpLevel3(Game& g);
void SetUpLevel4(Game& g);
// The ball came through the wall: next level with its prize sequence, or the stage won.
void CompleteLevel(Game& g);
// Captures the prize box into icon and lets it fall onto the paddle.
void DropPrize(Game& g, ImageBuffer& icon);

}  // namespace plonk
