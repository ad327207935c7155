/*
 * Checks which key texts page events give the game and which events are taken from the browser.
 * DomKeyMapper answers each event with a DomKeyResult, holding actions and the taken flag. Most
 * tests apply those actions to a real Keyboard and compare the texts read back, so the mapper and
 * the queue are tested together. An Alt code spans several events, so their results are collected
 * in order and applied to one keyboard.
 */
#include "hosts/web/dom_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.hpp"

namespace plonk {
namespace {

// The key texts a sequence of page events leaves in the game's queue.
std::vector<std::string> Texts(const std::vector<DomKeyResult>& results) {
  Keyboard keyboard;
  for (const DomKeyResult& r : results)
    for (const KeyAction& a : r.actions.View())
      ApplyKeyAction(a, keyboard);
  // Each text becomes its byte values in decimal, joined by commas: an arrow key reads "0,75", the
  // letter h "104". An empty text from ReadKey marks the end of the queue.
  std::vector<std::string> out;
  for (KeyText t = keyboard.ReadKey(); !t.Empty(); t = keyboard.ReadKey()) {
    std::string s;
    for (std::size_t i = 0; i < t.length; ++i)
      s += std::to_string(static_cast<int>(t.bytes[i])) + (i + 1 < t.length ? "," : "");
    out.push_back(s);
  }
  return out;
}

// code names the physical key and key what it yields under the current modifiers and NumLock. The
// flags are given by position: alt, ctrl, shift.
DomKeyEvent Ev(std::string_view code, std::string_view key, bool alt = false, bool ctrl = false,
               bool shift = false) {
  DomKeyEvent e;
  e.code = code;
  e.key = key;
  e.alt = alt;
  e.ctrl = ctrl;
  e.shift = shift;
  return e;
}

DomKeyEvent Meta(DomKeyEvent e) {
  e.meta = true;
  return e;
}

// The keypad rows show why both strings are needed: Numpad4 gives "0,75" when key is ArrowLeft but
// the digit's 52 when key is "4". The texts and taken are independent, since Ctrl+W still reaches
// the game as 119 while the browser keeps it.
TEST(DomKeys, GiveTheDesktopTexts) {
  struct Case {
    DomKeyEvent event;
    std::vector<std::string> texts;
    bool taken;
  };
  const std::vector<Case> cases = {
      {Ev("ArrowLeft", "ArrowLeft"), {"0,75"}, true},
      {Ev("ArrowRight", "ArrowRight"), {"0,77"}, true},
      {Ev("ArrowUp", "ArrowUp"), {"0,72"}, true},
      {Ev("ArrowDown", "ArrowDown"), {"0,80"}, true},
      {Ev("Home", "Home"), {"0,71"}, true},
      {Ev("Delete", "Delete"), {"0,83"}, true},

      {Ev("Enter", "Enter"), {"13"}, true},
      {Ev("NumpadEnter", "Enter"), {"13"}, true},
      {Ev("Escape", "Escape"), {"27"}, true},
      {Ev("Backspace", "Backspace"), {"8"}, true},
      {Ev("Space", " "), {"32"}, true},
      {Ev("KeyH", "h"), {"104"}, true},
      {Ev("KeyH", "H", false, false, true), {"72"}, true},
      {Ev("Digit1", "!", false, false, true), {"33"}, true},
      {Ev("NumpadAdd", "+"), {"43"}, true},
      // The keypad: digits with NumLock on, the printed keys with it off.
      {Ev("Numpad4", "4"), {"52"}, true},
      {Ev("Numpad4", "ArrowLeft"), {"0,75"}, true},
      {Ev("Numpad7", "Home"), {"0,71"}, true},
      {Ev("NumpadDecimal", "Delete"), {"0,83"}, true},
      {Ev("NumpadDecimal", "."), {"46"}, true},
      {Ev("Numpad5", "Clear"), {}, false},
      // The browser's keys: the game still hears them, the browser keeps them (Ctrl and Cmd
      // shortcuts, reload and the other function keys, focus, back and forward, quick find).
      {Ev("KeyW", "w", false, true), {"119"}, false},
      {Meta(Ev("KeyR", "r")), {"114"}, false},
      {Ev("F1", "F1"), {"0,59"}, false},
      {Ev("F5", "F5"), {"0,63"}, false},
      {Ev("F10", "F10"), {"0,68"}, false},
      {Ev("Tab", "Tab"), {"9"}, false},
      {Ev("ArrowLeft", "ArrowLeft", true), {"0,75"}, false},
      {Ev("ArrowRight", "ArrowRight", true), {"0,77"}, false},
      {Ev("Slash", "/"), {"47"}, false},
      {Ev("Quote", "'"), {"39"}, false},
      {Ev("PageDown", "PageDown"), {"0,81"}, true},
      // Keys with no text: a key-down only, and the browser keeps them (F12, CapsLock).
      {Ev("F12", "F12"), {}, false},
      {Ev("CapsLock", "CapsLock"), {}, false},
      {Ev("KeyE", "Dead"), {}, false},
      {Ev("", "Unidentified"), {}, false},
  };
  for (const Case& c : cases) {
    // A new mapper for each case, so no key held in one row can affect the next.
    DomKeyMapper mapper;
    const DomKeyResult r = mapper.Down(c.event);
    EXPECT_EQ(Texts({r}), c.texts) << c.event.code << " " << c.event.key;
    EXPECT_EQ(r.taken, c.taken) << c.event.code << " " << c.event.key;
  }
}

// The digits 2, 5, 0 must give the single text 250 and no texts of their own. With NumLock off the
// same keys report ArrowDown, Clear and Insert, so the digit has to come from code.
TEST(DomKeys, AltWithKeypadDigitsBuildsTheCodeWhateverNumLock) {
  for (const bool numLock : {true, false}) {
    DomKeyMapper m;
    std::vector<DomKeyResult> r;
    r.push_back(m.Down(Ev("AltLeft", "Alt", true)));
    r.push_back(m.Down(Ev("Numpad2", numLock ? "2" : "ArrowDown", true)));
    r.push_back(m.Down(Ev("Numpad5", numLock ? "5" : "Clear", true)));
    r.push_back(m.Down(Ev("Numpad0", numLock ? "0" : "Insert", true)));
    // The release of Alt finishes the code; this event already reports alt as false.
    r.push_back(m.Up(Ev("AltLeft", "Alt", false)));
    EXPECT_EQ(Texts(r), std::vector<std::string>{"250"}) << numLock;
    EXPECT_TRUE(r.front().taken);  // Alt would otherwise open the browser's menu
    EXPECT_TRUE(r.back().taken);
  }
}

// No key-up arrives here, so Blur has to finish the code as releasing Alt would, giving 65. The
// second Blur shows that it is delivered once and nothing is left pending.
TEST(DomKeys, LosingTheKeyboardEndsAnAltCode) {
  DomKeyMapper m;
  std::vector<DomKeyResult> r;
  r.push_back(m.Down(Ev("AltLeft", "Alt", true)));
  r.push_back(m.Down(Ev("Numpad6", "6", true)));
  r.push_back(m.Down(Ev("Numpad5", "5", true)));
  r.push_back(m.Blur());
  r.push_back(m.Blur());
  EXPECT_EQ(Texts(r), std::vector<std::string>{"65"});
}

// F11 and Alt+Enter each yield one Fullscreen action. The count is asserted first because items[0]
// means nothing without it.
TEST(DomKeys, FullscreenIsTheWindowsNotTheGames) {
  for (const DomKeyEvent& e : {Ev("F11", "F11"), Ev("Enter", "Enter", true)}) {
    DomKeyMapper m;
    const DomKeyResult r = m.Down(e);
    ASSERT_EQ(r.actions.count, 1u);
    EXPECT_EQ(r.actions.items[0].kind, KeyAction::Kind::Fullscreen);
    EXPECT_TRUE(r.taken);
    DomKeyEvent held = e;
    held.repeat = true;
    EXPECT_EQ(m.Down(held).actions.count, 0u);  // a held key toggles once
  }
}

// Repeats come as further Down calls with no Up between them, and each one queues the text again,
// unlike the fullscreen keys: three calls, three texts.
TEST(DomKeys, AutoRepeatPressesAgain) {
  DomKeyMapper m;
  DomKeyEvent e = Ev("ArrowRight", "ArrowRight");
  std::vector<DomKeyResult> r{m.Down(e)};
  e.repeat = true;
  r.push_back(m.Down(e));
  r.push_back(m.Down(e));
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"0,77", "0,77", "0,77"}));
}

}  // namespace
}  // namespace plonk
