#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "hosts/sdl/input/pad_mapping.hpp"

namespace plonk {
namespace {

using namespace std::chrono_literals;
using Time = PadMapper::Clock::time_point;

TEST(PadMapping, EveryButtonIsAKey) {
  struct Case {
    SDL_GameControllerButton button;
    Key key;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, {KeyKind::Up, 0}},
      {SDL_CONTROLLER_BUTTON_B, {KeyKind::Enter, 0}},
      {SDL_CONTROLLER_BUTTON_X, {KeyKind::Down, 0}},
      {SDL_CONTROLLER_BUTTON_Y, {KeyKind::Char, 's'}},
      {SDL_CONTROLLER_BUTTON_BACK, {KeyKind::Escape, 0}},
      {SDL_CONTROLLER_BUTTON_START, {KeyKind::Char, 'h'}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {KeyKind::Up, 0}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {KeyKind::Down, 0}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {KeyKind::Space, 0}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {KeyKind::Space, 0}},
  };
  for (const Case& c : cases) {
    PadMapper pad;
    const KeyActions actions = pad.ButtonDown(c.button, Time{});
    ASSERT_EQ(actions.count, 1u) << c.button;
    EXPECT_EQ(actions.items[0], (KeyAction{KeyAction::Kind::Press, c.key})) << c.button;
    // A key gives text: it leaves the title, the captions and the exit screen.
    EXPECT_FALSE(TextOf(c.key).Empty()) << c.button;
    EXPECT_EQ(pad.ButtonUp(c.button, Time{}).count, 0u);
  }
}

// The presses of a held direction as a keyboard repeats them: at once, after 500 ms, then
// every 90 ms; the d-pad wins over the stick; the stick has two thresholds.
TEST(PadMapping, HeldDirectionsRepeatLikeAKeyboard) {
  PadMapper pad;
  const Time t0{};
  std::vector<std::pair<int, KeyKind>> presses;  // ms, key
  const auto take = [&](const KeyActions& actions, Time at) {
    for (const KeyAction& a : actions.View())
      presses.emplace_back(
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(at - t0).count()),
          a.key.kind);
  };
  take(pad.ButtonDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, t0), t0);
  for (int ms = 1; ms <= 800; ++ms)
    take(pad.Tick(t0 + std::chrono::milliseconds(ms)), t0 + std::chrono::milliseconds(ms));
  EXPECT_EQ(pad.UntilNext(t0 + 800ms), 60ms);
  const std::vector<std::pair<int, KeyKind>> expected{{0, KeyKind::Right},
                                                      {500, KeyKind::Right},
                                                      {590, KeyKind::Right},
                                                      {680, KeyKind::Right},
                                                      {770, KeyKind::Right}};
  EXPECT_EQ(presses, expected);

  presses.clear();
  // The stick leaning left does not override the d-pad; letting the d-pad go hands over to it.
  take(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000, t0 + 800ms), t0 + 800ms);
  EXPECT_TRUE(presses.empty());
  take(pad.ButtonUp(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, t0 + 810ms), t0 + 810ms);
  EXPECT_EQ(presses, (std::vector<std::pair<int, KeyKind>>{{810, KeyKind::Left}}));
  // Easing back past the inner threshold keeps it held; past the outer one lets it go.
  take(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -13000, t0 + 820ms), t0 + 820ms);
  take(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -11000, t0 + 830ms), t0 + 830ms);
  take(pad.Tick(t0 + 2000ms), t0 + 2000ms);
  EXPECT_EQ(presses.size(), 1u);
  EXPECT_EQ(pad.UntilNext(t0 + 2000ms), -1ms);
  // A stick at rest near the threshold does not hold; other axes are not directions.
  take(pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 15000, t0 + 2010ms), t0 + 2010ms);
  take(pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32000, t0 + 2020ms), t0 + 2020ms);
  EXPECT_EQ(presses.size(), 1u);
}

// A late tick gives one press, not a burst of the repeats it missed.
TEST(PadMapping, ALateTickDoesNotBurst) {
  PadMapper pad;
  const Time t0{};
  pad.ButtonDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT, t0);
  EXPECT_EQ(pad.Tick(t0 + 3s).count, 1u);
  EXPECT_EQ(pad.Tick(t0 + 3s + 1ms).count, 0u);
  EXPECT_EQ(pad.Tick(t0 + 3s + 90ms).count, 1u);
}

// The window goes away with a direction held: it is let go, nothing repeats while away or on
// the return, the d-pad's release afterwards gives nothing, and a fresh press holds again.
TEST(PadMapping, AwayLetsGoOfAHeldDirection) {
  PadMapper pad;
  const Time t0{};
  EXPECT_EQ(pad.ButtonDown(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, t0).count, 1u);
  EXPECT_EQ(pad.Tick(t0 + 500ms).count, 1u);
  pad.Release();
  EXPECT_EQ(pad.UntilNext(t0 + 600ms), -1ms);
  EXPECT_EQ(pad.Tick(t0 + 30s).count, 0u);
  EXPECT_EQ(pad.ButtonUp(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, t0 + 31s).count, 0u);
  EXPECT_EQ(pad.ButtonDown(SDL_CONTROLLER_BUTTON_DPAD_LEFT, t0 + 32s).count, 1u);
  EXPECT_EQ(pad.Tick(t0 + 32s + 500ms).count, 1u);
}

}  // namespace
}  // namespace plonk
