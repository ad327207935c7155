// Where a saved window place opens: as saved while the paddle's rows and half the window are on
// a display, else moved onto the display that holds most of it.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/sdl/window/window_place.hpp"

namespace plonk {
namespace {

TEST(WindowPlace, APlaceThatHidesThePaddleOrHalfTheWindowIsMovedOntoTheScreen) {
  const std::vector<SDL_Rect> one = {{0, 0, 1280, 1024}};
  const std::vector<SDL_Rect> two = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  const FrameBorders frame{20, 1, 1, 1};  // a title bar 20 high, 1-pixel edges
  struct Case {
    const char* name;
    WindowPlace saved;  // 640x480 unless said, at the frame's corner
    const std::vector<SDL_Rect>* displays;
    int x, y;  // where it opens
  };
  const Case cases[] = {
      {"wholly on", {640, 480, 200, 150}, &one, 200, 150},
      {"touching the corners", {640, 480, 0, 0}, &one, 0, 0},
      {"64 pixels showing at the right", {640, 480, 1216, 100}, &one, 638, 100},
      {"the paddle below the bottom", {640, 480, 100, 600}, &one, 100, 523},
      {"the paddle on, a third of the window", {960, 720, -640, 100}, &one, 0, 100},
      {"the paddle just on, at the bottom",
       {640, 480, 100, 1024 - 20 - 480 * 192 / 200},
       &one,
       100,
       1024 - 20 - 480 * 192 / 200},
      {"on the second display", {640, 480, 2000, 300}, &two, 2000, 300},
      {"across the two, more on the second", {640, 480, 1000, 300}, &two, 1280, 300},
      {"a display unplugged since", {640, 480, 2000, 300}, &one, 638, 300},
      {"above and left of everything", {640, 480, -5000, -5000}, &two, 0, 0},
      {"larger than the display", {1600, 1200, 50, 50}, &one, 0, 0},
      {"no displays known", {640, 480, -5000, 9000}, nullptr, -5000, 9000},
  };
  for (const Case& c : cases) {
    const std::vector<SDL_Rect> none;
    const WindowPlace placed = PlacedOnScreen(c.saved, frame, c.displays ? *c.displays : none);
    EXPECT_EQ(placed.x, c.x) << c.name;
    EXPECT_EQ(placed.y, c.y) << c.name;
    EXPECT_EQ(placed.width, c.saved.width) << c.name;
    EXPECT_EQ(placed.height, c.saved.height) << c.name;
  }
}

}  // namespace
}  // namespace plonk
