// The laser and the missile: which bricks a shot takes, what is seen and heard while it flies.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/levels/levels.hpp"
#include "game/playfield/playfield.hpp"
#include "game/weapons/weapons.hpp"
#include "game_fixture.hpp"
#include "prizes_support.hpp"

namespace plonk::testing {
namespace {

struct Rect {
  int x1, y1, x2, y2;
};

// Brick n's rectangle on the screen.
Rect BrickRect(int n) {
  const int row = (n - 1) / 6 + 1;
  const int column = (n - 1) % 6 + 1;
  return {48 * column - 24, 30 + 9 * (row - 1), 48 * column + 23, 29 + 9 * row};
}

// Only the given bricks stand, and the wall is painted so.
void StandOnly(Game& g, const std::vector<int>& standing) {
  g.state.bricks.fill(0);
  for (int n : standing)
    g.state.bricks[n] = 1;
  DrawWall(g);
}

struct ShotCase {
  const char* name;
  int paddleX;
  std::vector<int> standing;
  std::vector<int> taken;  // the target first
  float brickY;
};

std::string CaseName(const ::testing::TestParamInfo<ShotCase>& info) {
  return info.param.name;
}

// Every brick of the case is standing or gone as the shot leaves it, gone ones blank, the others
// still painted in their fill colour.
void ExpectWallAfterShot(const Game& g, const ShotCase& c) {
  for (int n : c.standing) {
    const bool taken = std::find(c.taken.begin(), c.taken.end(), n) != c.taken.end();
    const Rect r = BrickRect(n);
    if (taken) {
      EXPECT_EQ(g.state.bricks[n], 0) << "brick " << n;
      EXPECT_TRUE(AllOf(g.io.GetScreen(), r.x1, r.y1, r.x2, r.y2, 0)) << "brick " << n;
    } else {
      EXPECT_EQ(g.state.bricks[n], 1) << "brick " << n;
      EXPECT_EQ(g.io.GetScreen().At(r.x1 + 24, r.y2), 127 + n) << "brick " << n;
    }
  }
}

// The laser's tones from the tables: the beam's eight flashes, then the nine burnt lines.
std::vector<Tone> LaserTones(int offset) {
  std::vector<Tone> tones;
  for (int f : {2100, 2800, 3500, 4200, 4900, 5600, 6300, 7000}) {
    tones.push_back({f + offset, 16});
    tones.push_back({37 + offset, 3});
  }
  for (int f : {7700, 7000, 6300, 5600, 4900, 4200, 3500, 2800, 2100}) {
    tones.push_back({f + offset, 6});
    tones.push_back({37 + offset, 3});
  }
  return tones;
}

// The missile's tones: one per flight step, the impact, and a blast per brick taken.
std::vector<Tone> MissileTones(int offset, int steps, int bricksTaken) {
  std::vector<Tone> tones(steps, Tone{47 + offset, 6});
  tones.push_back({700 + offset, 33});
  for (int brick = 0; brick < bricksTaken; ++brick) {
    for (int high = 1820, low = 61; high >= 210; high -= 70, --low) {
      tones.push_back({high + offset, 3});
      tones.push_back({low + offset, 1});
    }
  }
  return tones;
}

class LaserShot : public GameFixture, public ::testing::WithParamInterface<ShotCase> {
 protected:
  void SetUp() override {
    OpenGame();
    g.state.level = 2;
    g.state.lasers = 2;
  }
};

TEST_P(LaserShot, BurnsTheLowestBrickOfThePaddleColumn) {
  const ShotCase& c = GetParam();
  g.state.paddleX = static_cast<std::int16_t>(c.paddleX);
  StandOnly(g, c.standing);
  const int beamX = c.paddleX + 48;
  const int belowBrick = static_cast<int>(c.brickY);
  const Rect target = BrickRect(c.taken[0]);
  PixelWatch watch(host, io.GetScreen(), 1200,
                   {{beamX, belowBrick},
                    {beamX, 179},
                    {beamX, 180},
                    {target.x1, target.y2},
                    {target.x2, target.y2},
                    {target.x1, target.y1},
                    {target.x2, target.y1}});

  ASSERT_EQ(Run([&] { FireLaser(g); }), End::Returned);

  EXPECT_EQ(g.state.brickY, c.brickY);
  EXPECT_EQ(g.state.lasers, 1);
  ExpectWallAfterShot(g, c);
  // The beam ran from just above the paddle up to just under the brick, and is gone.
  EXPECT_TRUE(watch.Seen(0, 12));
  EXPECT_TRUE(watch.Seen(1, 12));
  EXPECT_FALSE(watch.Seen(2, 12));
  EXPECT_EQ(Pixel(beamX, 120), 0);
  // The burn went over the brick's full width, from its bottom row up.
  for (std::size_t corner = 3; corner < 7; ++corner)
    EXPECT_TRUE(watch.Seen(corner, 12));
  EXPECT_LT(watch.FirstSeen(3, 12), watch.FirstSeen(5, 12));
  // The panel shows the one shot left.
  EXPECT_TRUE(TextAt(io.GetScreen(), 1, 2, "1", 12));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, LaserShot,
    ::testing::Values(ShotCase{"BottomRowColumn1", 0, {1, 7, 19, 20}, {19}, 66},
                      ShotCase{"TopRowOnlyColumn6", 240, {5, 6}, {6}, 39},
                      ShotCase{"Row3Column3", 100, {3, 9, 15, 22}, {15}, 57}),
    CaseName);

class MissileShot : public GameFixture, public ::testing::WithParamInterface<ShotCase> {
 protected:
  void SetUp() override {
    OpenGame();
    g.state.level = 3;
    g.state.missiles = 2;
    // Every bit set, so that the flight shows even over bricks.
    FillIcon(g.state.missileIcon, 16, 13, 255);
  }
};

TEST_P(MissileShot, BlowsAwayTheTargetAndTheBrickAboveIt) {
  const ShotCase& c = GetParam();
  g.state.paddleX = static_cast<std::int16_t>(c.paddleX);
  StandOnly(g, c.standing);
  const int iconX = c.paddleX + 40;
  const int lastY = static_cast<int>(c.brickY) - 18;
  const Rect target = BrickRect(c.taken[0]);
  const int middle = (target.x1 + target.x2) / 2;
  PixelWatch watch(host, io.GetScreen(), 3000,
                   {{iconX, 167},
                    {iconX + 15, 179},
                    {iconX, 180},
                    {iconX, lastY},
                    {iconX + 15, lastY - 1},
                    {middle, target.y2 - 1},
                    {target.x1, target.y2 - 1}});
  QueueTwoSilentTicks(io);

  ASSERT_EQ(Run([&] { FireMissile(g); }), End::Returned);

  EXPECT_EQ(g.state.brickY, c.brickY);
  EXPECT_EQ(g.state.missiles, 1);
  ExpectWallAfterShot(g, c);
  // The icon flew from y 167 up to brickY - 18 and left no trail over the black field.
  EXPECT_TRUE(watch.Seen(0, 255));
  EXPECT_TRUE(watch.Seen(1, 255));
  EXPECT_FALSE(watch.Seen(2, 255));
  EXPECT_TRUE(watch.Seen(3, 255));
  EXPECT_FALSE(watch.Seen(4, 255));
  EXPECT_TRUE(AllOf(io.GetScreen(), iconX, 70, iconX + 15, 179, 0));
  // The target went from its middle outwards.
  EXPECT_LT(watch.FirstSeen(5, 0), watch.FirstSeen(6, 0));
  const int steps = 186 - static_cast<int>(c.brickY);
  EXPECT_EQ(TonesOf(Tones(), 2), MissileTones(0, steps, static_cast<int>(c.taken.size())));
  EXPECT_TRUE(TextAt(io.GetScreen(), 2, 2, "1", 43));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, MissileShot,
    ::testing::Values(ShotCase{"Rows3And4", 0, {1, 13, 19}, {19, 13}, 66},
                      ShotCase{"GapInRow3StopsTheSecondBlast", 0, {7, 19}, {19}, 66},
                      ShotCase{"TopRowAlone", 240, {6}, {6}, 39},
                      ShotCase{"Rows1And2", 100, {3, 9, 22}, {9, 3}, 48}),
    CaseName);

struct SoundCase {
  float soundOn;
  int offset;
};

class WeaponSound : public GameFixture, public ::testing::WithParamInterface<SoundCase> {
 protected:
  void SetUp() override {
    OpenGame();
    g.state.soundOn = GetParam().soundOn;
    g.state.level = 3;
    g.state.lasers = 1;
    g.state.missiles = 1;
    g.state.paddleX = 120;
    FillIcon(g.state.missileIcon, 16, 13, 9);
    StandOnly(g, {4, 22});  // column 4 has rows 1 and 4
  }
};

// With the sound off the tones are lifted out of hearing and keep their lengths.
TEST_P(WeaponSound, LaserTones) {
  ASSERT_EQ(Run([&] { FireLaser(g); }), End::Returned);
  EXPECT_EQ(TonesOf(Tones()), LaserTones(GetParam().offset));
}

TEST_P(WeaponSound, MissileTones) {
  ASSERT_EQ(Run([&] { FireMissile(g); }), End::Returned);
  EXPECT_EQ(TonesOf(Tones()), MissileTones(GetParam().offset, 120, 1));
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, WeaponSound,
                         ::testing::Values(SoundCase{1, 0}, SoundCase{0, 22300}));

class WeaponTest : public GameFixture {};

TEST_F(WeaponTest, ShotUpAnEmptyColumnIsNotSpent) {
  OpenGame();
  g.state.level = 3;
  g.state.lasers = 2;
  g.state.missiles = 2;
  g.state.paddleX = 60;  // column 2
  FillIcon(g.state.missileIcon, 16, 13, 9);
  StandOnly(g, {1, 3, 7, 21});
  const auto bricks = g.state.bricks;
  const Screen::Pixels before = io.GetScreen().Image();

  for (void (*fire)(Game&) : {&FireLaser, &FireMissile}) {
    g.state.brickY = 0;
    ASSERT_EQ(Run([&] { fire(g); }), End::Returned);
    EXPECT_EQ(g.state.column, 2);
    EXPECT_EQ(g.state.brickY, 7);
  }
  EXPECT_EQ(g.state.lasers, 2);
  EXPECT_EQ(g.state.missiles, 2);
  EXPECT_EQ(g.state.bricks, bricks);
  EXPECT_TRUE(Tones().empty());
  EXPECT_TRUE(io.GetScreen().Image() == before);
}

}  // namespace
}  // namespace plonk::testing
