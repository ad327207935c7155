// Keys and buttons bound elsewhere than by default: what the binders take from the mappers, and
// that with the default bindings they take nothing but the window's own keys.
#include <gtest/gtest.h>

#include "hosts/sdl/input/bindings.hpp"

namespace plonk {
namespace {

// A control that types nothing keeps ch at 0. Sound is the one that needs it: its expected press
// is {Char, 's'}, since the game knows that control as a letter.
KeyAction PressOf(KeyKind kind, char ch = 0) {
  return {KeyAction::Kind::Press, {kind, ch}};
}

// Bindings keeps one list per control in keys and in buttons, indexed by the control's value, so
// the order of Control and of both arrays must agree.
std::size_t At(Control c) {
  return static_cast<std::size_t>(c);
}

TEST(KeyBinder, TheDefaultsTakeOnlyTheWindowsKeys) {
  KeyBinder binder;
  // The list mixes keys bound by default, such as the arrows and Return, with keys bound to
  // nothing, such as a and F1. Both must be left to the mapper.
  for (const SDL_Keycode key :
       {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN, SDLK_RETURN, SDLK_KP_ENTER, SDLK_s, SDLK_h,
        SDLK_BACKSPACE, SDLK_ESCAPE, SDLK_a, SDLK_F1, SDLK_SPACE, SDLK_KP_4}) {
    EXPECT_FALSE(binder.KeyDown(key, 0)) << KeyName(key);
    // Text goes with the key-down before it, so it is asked right after each KeyDown and not once
    // after the loop.
    EXPECT_EQ(binder.Text("x"), "x") << "the text of a key not taken reaches the mapper";
  }
  const std::pair<SDL_Keycode, Control> window[] = {{SDLK_F9, Control::VolumeDown},
                                                    {SDLK_F10, Control::VolumeUp},
                                                    {SDLK_F11, Control::Fullscreen},
                                                    {SDLK_F12, Control::Screenshot}};
  for (const auto& [key, control] : window) {
    const auto bound = binder.KeyDown(key, 0);
    // An assertion and not an expectation, because the next lines look inside the result, which
    // holds nothing when the key is not taken.
    ASSERT_TRUE(bound) << KeyName(key);
    EXPECT_EQ(bound->kind, BoundAction::Kind::Window);
    EXPECT_EQ(bound->window, control);
  }
}

TEST(KeyBinder, ABoundKeyGivesTheGamesKeyAndNotItsOwnText) {
  Bindings b = Bindings::Defaults();
  // Assigning replaces the whole list, so Left loses its arrow here.
  b.keys[At(Control::Left)] = {SDLK_a};
  b.keys[At(Control::Sound)] = {SDLK_SPACE, SDLK_s};
  b.keys[At(Control::VolumeUp)] = {SDLK_KP_PLUS};
  // An empty list leaves the control without a key, which frees F12.
  b.keys[At(Control::Screenshot)] = {};
  KeyBinder binder(b);

  // Shift is held to show that the match is on the key and not on its modifiers. The text that
  // follows is then "A", and that must be dropped as well.
  auto bound = binder.KeyDown(SDLK_a, KMOD_SHIFT);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->kind, BoundAction::Kind::Game);
  EXPECT_EQ(bound->game, PressOf(KeyKind::Left));
  EXPECT_EQ(binder.Text("A"), "") << "the bound key's own character is dropped";
  // Dropping ends with the bound key: b is not taken, so its text passes again.
  EXPECT_FALSE(binder.KeyDown(SDLK_b, 0));
  EXPECT_EQ(binder.Text("b"), "b");

  bound = binder.KeyDown(SDLK_SPACE, 0);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->game, PressOf(KeyKind::Char, 's'));
  EXPECT_FALSE(binder.KeyDown(SDLK_s, 0)) << "a default still bound stays the mapper's";

  // The arrow that was Left's, and F12, are now keys like any other: a bare key-down.
  for (const SDL_Keycode key : {SDLK_LEFT, SDLK_F12}) {
    bound = binder.KeyDown(key, 0);
    ASSERT_TRUE(bound) << KeyName(key);
    EXPECT_EQ(bound->kind, BoundAction::Kind::Game);
    EXPECT_EQ(bound->game.kind, KeyAction::Kind::KeyDown);
  }
  bound = binder.KeyDown(SDLK_KP_PLUS, 0);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->window, Control::VolumeUp);
  bound = binder.KeyDown(SDLK_F10, 0);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->game.kind, KeyAction::Kind::KeyDown) << "F10 was volume up's alone";

  // With Alt held a key keeps its meaning: the keypad codes and Alt+Enter.
  EXPECT_FALSE(binder.KeyDown(SDLK_a, KMOD_LALT));
}

TEST(KeyBinder, NamesAreSdlsInAnyCase) {
  EXPECT_EQ(KeyNamed("keypad enter"), SDLK_KP_ENTER);
  // SDL gives letter keys lower-case codes, so "Q" is the key q with no Shift implied.
  EXPECT_EQ(KeyNamed("Q"), SDLK_q);
  EXPECT_EQ(KeyNamed("space"), SDLK_SPACE);
  EXPECT_FALSE(KeyNamed("Nokey"));
  EXPECT_FALSE(KeyNamed(""));
  EXPECT_EQ(ButtonNamed("LeftShoulder"), SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  EXPECT_FALSE(ButtonNamed("z"));
  EXPECT_EQ(ControlNamed("VOLUME_UP"), Control::VolumeUp);
  EXPECT_EQ(ControlNamed("S"), Control::Sound);
  EXPECT_FALSE(ControlNamed("fire"));
}

TEST(ButtonBinder, TheDefaultsLeaveEveryButtonAsItIs) {
  const ButtonBinder binder;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
    const auto button = static_cast<SDL_GameControllerButton>(b);
    const ButtonBinder::Result result = binder.Translate(button);
    EXPECT_EQ(result.kind, ButtonBinder::Result::Kind::Button) << ButtonName(button);
    EXPECT_EQ(result.button, button) << ButtonName(button);
  }
}

TEST(ButtonBinder, ABoundButtonBecomesWhatThePadMapperKnowsForItsControl) {
  Bindings b = Bindings::Defaults();
  b.buttons[At(Control::Left)] = {SDL_CONTROLLER_BUTTON_LEFTSHOULDER};  // held, like the d-pad
  // B is Enter's button by default, so giving it to Up and A to Enter swaps the two.
  b.buttons[At(Control::Up)] = {SDL_CONTROLLER_BUTTON_B};               // a and dpup let go
  b.buttons[At(Control::Enter)] = {SDL_CONTROLLER_BUTTON_A};
  b.buttons[At(Control::Restart)] = {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
  b.buttons[At(Control::Fullscreen)] = {SDL_CONTROLLER_BUTTON_GUIDE};
  const ButtonBinder binder(b);
  using Kind = ButtonBinder::Result::Kind;
  // Checks the kind before giving the button back, since a Game or Window result carries its
  // meaning in key or window instead.
  const auto button = [&](SDL_GameControllerButton from) {
    const auto result = binder.Translate(from);
    EXPECT_EQ(result.kind, Kind::Button) << ButtonName(from);
    return result.button;
  };
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  // The pad mapper reads A as Up, so B has to come out as A. A result is not translated a second
  // time, or the swap would undo itself.
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_B), SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A), SDL_CONTROLLER_BUTTON_B);
  // Unbound now: any button's meaning, a key that does nothing in play.
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_UP), SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  // No binding above touches X, so it passes unchanged.
  EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_X), SDL_CONTROLLER_BUTTON_X);

  // Restart has no pad button by default, so there is none to translate to. The result carries the
  // game's key itself.
  const auto restart = binder.Translate(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(restart.kind, Kind::Game);
  EXPECT_EQ(restart.key, (Key{KeyKind::Backspace, 0}));
  const auto fullscreen = binder.Translate(SDL_CONTROLLER_BUTTON_GUIDE);
  EXPECT_EQ(fullscreen.kind, Kind::Window);
  EXPECT_EQ(fullscreen.window, Control::Fullscreen);
}

}  // namespace
}  // namespace plonk
