/*
 * Feeds made-up SDL key, release and text events through KeyMapper and checks which key texts and
 * how many key-downs the game gets. The table test takes the whole way: the mapper turns each
 * event into actions, these go into a KeyInbox, and draining that fills the Keyboard the game
 * reads from. The later tests look at the mapper's actions more closely, because the key-down of a
 * typing key is held back until its text comes. The order of events therefore matters: a text
 * event follows the key-down it belongs to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL_events.h>

#include "hosts/sdl/input/key_mapping.hpp"
#include "platform/keyboard.hpp"

namespace plonk {
namespace {

// One SDL keyboard event as the window delivers it.
struct Event {
  // Repeat is kept apart from Down because a held key gives new key texts but must not toggle
  // fullscreen again.
  enum class Type { Down, Repeat, Up, Text } type;
  // The key's place on the keyboard, while keycode is what the layout makes of it. The two differ
  // in the case with the Q key that types an a.
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode keycode = SDLK_UNKNOWN;
  std::uint16_t mod = 0;
  const char* text = "";
};

// For a modifier's own press, mod already contains its bit, as in the cases with Shift and Alt.
Event Down(SDL_Scancode s, SDL_Keycode k, std::uint16_t mod = 0) {
  return {Event::Type::Down, s, k, mod, ""};
}
Event Repeat(SDL_Scancode s, SDL_Keycode k, std::uint16_t mod = 0) {
  return {Event::Type::Repeat, s, k, mod, ""};
}
// mod is the state after the release, so Alt's own bit is gone: the Alt code case passes only
// NumLock here.
Event Up(SDL_Scancode s, SDL_Keycode k, std::uint16_t mod = 0) {
  return {Event::Type::Up, s, k, mod, ""};
}
// A text event names no key. The mapper can connect it only with the key-down that came before.
Event Text(const char* text) {
  return {Event::Type::Text, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, text};
}

struct Outcome {
  std::vector<std::string> keys;  // the key texts queued, in order
  // Also counts keys that give no text, such as Shift alone, so it can be larger than the number
  // of texts.
  std::uint64_t keyDowns = 0;
  int fullscreenToggles = 0;
};

// Feeds the events through the mapper into a real key queue, as the window's event loop does
// (a batch of events, then a flush).
Outcome Feed(const std::vector<Event>& events) {
  // All of this is made anew for each call, so a held Alt or a waiting key-down cannot pass from
  // one case to the next.
  KeyMapper mapper;
  Wake wake;
  KeyInbox inbox(wake);
  Keyboard keyboard;
  Outcome out;
  for (const Event& e : events) {
    KeyActions actions;
    switch (e.type) {
      case Event::Type::Down:
      case Event::Type::Repeat:
        actions = mapper.KeyDown(e.scancode, e.keycode, e.mod, e.type == Event::Type::Repeat);
        break;
      case Event::Type::Up:
        actions = mapper.KeyUp(e.scancode, e.keycode, e.mod);
        break;
      case Event::Type::Text:
        actions = mapper.Text(e.text);
        break;
    }
    // The toggle is the window's business and not a key for the game, so it comes back as the
    // return value and is counted here.
    if (PostKeyActions(actions, inbox)) ++out.fullscreenToggles;
  }
  // Hands over what the mapper still holds at the end of the batch, such as a key-down whose text
  // never came.
  PostKeyActions(mapper.Flush(), inbox);
  // The actions reach the keyboard only here, so nothing can be read before this call.
  inbox.Drain(keyboard, 0);
  // An empty text means that the queue has run out, which ends the loop.
  for (KeyText t = keyboard.ReadKey(); !t.Empty(); t = keyboard.ReadKey())
    out.keys.emplace_back(t.View());
  out.keyDowns = keyboard.KeyDowns();
  return out;
}

std::string Ext(int scan) {
  // The braces make a string of exactly two characters, a zero and the scan code, so Ext(75) is 0
  // and 75, the left arrow. Built from a C string it would end at the zero and be empty.
  return std::string{'\0', static_cast<char>(scan)};
}

constexpr std::uint16_t kNum = KMOD_NUM;
constexpr std::uint16_t kLAlt = KMOD_LALT;

struct Case {
  const char* name;
  // NumLock decides what the keypad gives. With it on, 4 comes as text and must not give the arrow
  // as well. With it off the digits are the arrows and their neighbours, and 5 gives nothing:
  // seven keys down, six texts.
  std::vector<Event> events;
  // An Alt code comes as one character when Alt is let go: 2, 5 and 0 make 250, which is \xfa, and
  // 2, 5 and 1 make 251, \xfb. The digits' own text events are dropped meanwhile.
  std::vector<std::string> keys;
  // A repeat counts as well. In the second Alt code case these are Alt, 2, Alt's repeat, 5 and 1,
  // so five, and the repeat must not lose the 2 already typed.
  std::uint64_t keyDowns;
  // A key that toggles fullscreen is not a key-down for the game. In the last case Enter, keypad
  // Enter and F11 give three toggles, their repeats give none, and only Alt is counted as down.
  int fullscreenToggles = 0;
};

TEST(SdlKeyMapping, EventsGiveTheGamesKeyTexts) {
  const std::vector<Case> cases = {
      {"letter from text input", {Down(SDL_SCANCODE_A, 'a'), Text("a")}, {"a"}, 1},
      {"shifted letter keeps its case",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Down(SDL_SCANCODE_A, 'a', KMOD_LSHIFT),
        Text("A")},
       {"A"},
       2},
      {"layout decides the character", {Down(SDL_SCANCODE_Q, 'a'), Text("a")}, {"a"}, 1},
      {"arrows",
       {Down(SDL_SCANCODE_LEFT, SDLK_LEFT), Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT),
        Down(SDL_SCANCODE_UP, SDLK_UP), Down(SDL_SCANCODE_DOWN, SDLK_DOWN)},
       {Ext(75), Ext(77), Ext(72), Ext(80)},
       4},
      {"keypad arrows with NumLock off",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4), Down(SDL_SCANCODE_KP_6, SDLK_KP_6),
        Down(SDL_SCANCODE_KP_8, SDLK_KP_8), Down(SDL_SCANCODE_KP_2, SDLK_KP_2)},
       {Ext(75), Ext(77), Ext(72), Ext(80)},
       4},
      {"rest of the keypad with NumLock off",
       {Down(SDL_SCANCODE_KP_7, SDLK_KP_7), Down(SDL_SCANCODE_KP_1, SDLK_KP_1),
        Down(SDL_SCANCODE_KP_9, SDLK_KP_9), Down(SDL_SCANCODE_KP_3, SDLK_KP_3),
        Down(SDL_SCANCODE_KP_0, SDLK_KP_0), Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD),
        Down(SDL_SCANCODE_KP_5, SDLK_KP_5)},
       {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)},
       7},
      {"keypad digit with NumLock on comes once, as text",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4, kNum), Text("4")},
       {"4"},
       1},
      {"navigation block",
       {Down(SDL_SCANCODE_HOME, SDLK_HOME), Down(SDL_SCANCODE_END, SDLK_END),
        Down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
        Down(SDL_SCANCODE_INSERT, SDLK_INSERT), Down(SDL_SCANCODE_DELETE, SDLK_DELETE)},
       {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)},
       6},
      {"function keys",
       {Down(SDL_SCANCODE_F1, SDLK_F1), Down(SDL_SCANCODE_F10, SDLK_F10)},
       {Ext(59), Ext(68)},
       2},
      {"control characters, Space once",
       {Down(SDL_SCANCODE_RETURN, SDLK_RETURN), Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER),
        Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
        Down(SDL_SCANCODE_TAB, SDLK_TAB), Down(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")},
       {"\r", "\r", "\x1b", "\b", "\t", " "},
       6},
      {"Alt code on the keypad with NumLock on",
       {Down(SDL_SCANCODE_LALT, SDLK_LALT, kLAlt | kNum),
        Down(SDL_SCANCODE_KP_2, SDLK_KP_2, kLAlt | kNum), Text("2"),
        Down(SDL_SCANCODE_KP_5, SDLK_KP_5, kLAlt | kNum), Text("5"),
        Down(SDL_SCANCODE_KP_0, SDLK_KP_0, kLAlt | kNum), Text("0"),
        Up(SDL_SCANCODE_LALT, SDLK_LALT, kNum)},
       {"\xfa"},
       4},
      {"Alt code with NumLock off, Alt repeating meanwhile",
       {Down(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT),
        Down(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_RALT),
        Repeat(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT),
        Down(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_RALT),
        Down(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_RALT), Up(SDL_SCANCODE_RALT, SDLK_RALT)},
       {"\xfb"},
       5},
      {"other keys with Alt held give their plain texts, not the text input",
       {Down(SDL_SCANCODE_LALT, SDLK_LALT, kLAlt), Down(SDL_SCANCODE_S, 's', kLAlt), Text("s"),
        Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, kLAlt), Up(SDL_SCANCODE_LALT, SDLK_LALT)},
       {"s", Ext(77)},
       3},
      {"Ctrl with a letter",
       {Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
        Down(SDL_SCANCODE_H, 'h', KMOD_LCTRL | KMOD_LSHIFT)},
       {"H"},
       2},
      {"AltGr is not Alt",
       {Down(SDL_SCANCODE_RALT, SDLK_MODE, KMOD_MODE), Down(SDL_SCANCODE_Q, 'q', KMOD_MODE),
        Text("@"), Up(SDL_SCANCODE_RALT, SDLK_MODE)},
       {"@"},
       2},
      {"modifiers alone are key-downs without text",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        Down(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_LSHIFT | KMOD_RCTRL),
        Down(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK)},
       {},
       3},
      {"auto-repeat gives new keys",
       {Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT), Repeat(SDL_SCANCODE_RIGHT, SDLK_RIGHT),
        Down(SDL_SCANCODE_X, 'x'), Text("x"), Repeat(SDL_SCANCODE_X, 'x'), Text("x")},
       {Ext(77), Ext(77), "x", "x"},
       4},
      {"a key with no ASCII text still counts as a key-down",
       {Down(SDL_SCANCODE_APOSTROPHE, 0xe9), Text("\xc3\xa9")},
       {},
       1},
      {"Alt+Enter, Alt+keypad Enter and F11 toggle fullscreen on the first press only",
       {Down(SDL_SCANCODE_LALT, SDLK_LALT, kLAlt), Down(SDL_SCANCODE_RETURN, SDLK_RETURN, kLAlt),
        Repeat(SDL_SCANCODE_RETURN, SDLK_RETURN, kLAlt),
        Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kLAlt), Up(SDL_SCANCODE_LALT, SDLK_LALT),
        Down(SDL_SCANCODE_F11, SDLK_F11), Repeat(SDL_SCANCODE_F11, SDLK_F11)},
       {},
       1,
       3},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure, as the checks below are the same lines for the whole
    // table.
    SCOPED_TRACE(c.name);
    const Outcome out = Feed(c.events);
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.keyDowns, c.keyDowns);
    EXPECT_EQ(out.fullscreenToggles, c.fullscreenToggles);
  }
}

// Applies actions straight to the key queue, as the inbox does at a wait's end.
void Apply(const KeyActions& actions, Keyboard& keyboard) {
  // Goes round the inbox so that the count can be checked after each single event.
  for (const KeyAction& action : actions.View())
    ApplyKeyAction(action, keyboard);
}

// A Pause must not end before the key's text is queued, or the game could read nothing.
TEST(SdlKeyMapping, KeyDownOfATypingKeyWaitsForItsText) {
  KeyMapper mapper;
  Keyboard keyboard;
  Apply(mapper.KeyDown(SDL_SCANCODE_H, 'h', 0, false), keyboard);
  // Nothing is counted yet, though the key is down. The text event then brings the count and the
  // character together.
  EXPECT_EQ(keyboard.KeyDowns(), 0u);
  Apply(mapper.Text("h"), keyboard);
  EXPECT_EQ(keyboard.KeyDowns(), 1u);
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('h'));

  // A dead key types nothing: its key-down counts when the next event comes.
  Apply(mapper.KeyDown(SDL_SCANCODE_GRAVE, '`', 0, false), keyboard);
  Apply(mapper.KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT, 0, false), keyboard);
  // One for h, one for the dead key, which was still waiting, and one for the arrow that released
  // it.
  EXPECT_EQ(keyboard.KeyDowns(), 3u);
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Extended(75));
  // The dead key was counted but must leave no text behind the arrow's.
  EXPECT_TRUE(keyboard.ReadKey().Empty());
}

// The longest text event SDL makes (31 characters) loses none of them, and text with no key of
// its own still counts as a press, so that a recording holds it.
TEST(SdlKeyMapping, LongTextEventsKeepEveryCharacter) {
  KeyMapper mapper;
  // One less than SDL's buffer, which needs its last place for the closing zero.
  const std::string text(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1, 'q');
  // The actions are not looked at: the key-down is held back and must show up in what Text
  // returns.
  mapper.KeyDown(SDL_SCANCODE_Q, 'q', 0, false);
  const KeyActions actions = mapper.Text(text);
  // As many actions as characters, so the waiting key-down adds none of its own: it is part of the
  // presses.
  ASSERT_EQ(actions.count, text.size());
  for (const KeyAction& action : actions.View())
    EXPECT_EQ(action, (KeyAction{KeyAction::Kind::Press, {KeyKind::Char, 'q'}}));
}

}  // namespace
}  // namespace plonk
