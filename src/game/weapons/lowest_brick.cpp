/*
 * Turns the paddle's position into a brick column and picks the brick that a shot up that column
 * meets first.
 */
#include "game/weapons/lowest_brick.hpp"

#include "platform/convert.hpp"

namespace plonk {

std::int16_t PaddleColumn(const GameState& s) {
  // A sum of 95 gives 1.98, truncated to 1, plus 1: column 2.
  return RoundToInteger(Truncate((s.fieldLeft + s.paddleX) / 48.0) + 1);
}

std::int16_t LowestStandingBrick(GameState& s, std::int16_t column, float noneY) {
  // Row 4 first, since the shots come up from the paddle.
  static constexpr struct {
    int offset;
    float belowY;
  } kRows[] = {{18, 66}, {12, 57}, {6, 48}, {0, 39}};
  for (const auto& row : kRows) {
    const int index = column + row.offset;
    if (s.bricks[index] == 1) {
      s.brickY = row.belowY;
      return static_cast<std::int16_t>(index);
    }
  }
  s.brickY = noneY;
  return 0;
}

}  // namespace plonk
