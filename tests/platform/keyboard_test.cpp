/*
 * Checks how key names become keys, keys become short byte texts, and texts pass through the
 * keyboard's queue. A press can do two separate things: count as a key-down and queue a text.
 * Shift, Ctrl and Alt only count, and a key that finds the queue full still counts. While Alt is
 * held, keypad digits build a character code that is queued when Alt is released, so the order of
 * presses and releases decides what is read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/keyboard.hpp"
#include "script/key_names.hpp"

namespace plonk {
namespace {

Key Char(char c) {
  return Key{KeyKind::Char, c};
}
Key Named(KeyKind kind) {
  return Key{kind, 0};
}
// The key carries the digit's value from 0 to 9, not its character.
Key Keypad(int digit) {
  return Key{KeyKind::Keypad, static_cast<char>(digit)};
}

struct NamedText {
  std::string_view name;
  KeyText text;
};

// Every script key name, its parse and the text it gives.
const NamedText kNamedTexts[] = {
    {"Left", KeyText::Extended(75)},
    {"Right", KeyText::Extended(77)},
    {"Up", KeyText::Extended(72)},
    {"Down", KeyText::Extended(80)},
    {"Home", KeyText::Extended(71)},
    {"End", KeyText::Extended(79)},
    {"PageUp", KeyText::Extended(73)},
    {"PageDown", KeyText::Extended(81)},
    {"Insert", KeyText::Extended(82)},
    {"Delete", KeyText::Extended(83)},
    {"F1", KeyText::Extended(59)},
    {"F2", KeyText::Extended(60)},
    {"F5", KeyText::Extended(63)},
    {"F10", KeyText::Extended(68)},
    {"Enter", KeyText::Char(13)},
    {"Escape", KeyText::Char(27)},
    {"Backspace", KeyText::Char(8)},
    {"Tab", KeyText::Char(9)},
    {"Space", KeyText::Char(32)},
    {"Shift", {}},
    {"Ctrl", {}},
    {"Alt", {}},
    {"KP0", KeyText::Char('0')},
    {"KP7", KeyText::Char('7')},
    {"a", KeyText::Char('a')},
    {"A", KeyText::Char('A')},
    {"!", KeyText::Char('!')},
    {"~", KeyText::Char('~')},
    {"#", KeyText::Char('#')},
    {"5", KeyText::Char('5')},
};

// Parsing and text are checked together, so an entry fails if either half is wrong. Modifier names
// parse to real keys whose text is empty.
TEST(KeyNames, ParseAndTextOfEveryKind) {
  for (const NamedText& entry : kNamedTexts) {
    SCOPED_TRACE(entry.name);
    const std::optional<Key> key = ParseKeyName(entry.name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(TextOf(*key), entry.text);
  }
  EXPECT_EQ(ParseKeyName("KP7"), Keypad(7));
  EXPECT_EQ(ParseKeyName("F10"), Named(KeyKind::F10));
  // A single printable character is that character, even where it also begins longer names such as
  // F10.
  EXPECT_EQ(ParseKeyName("F"), Char('F'));
}

// Names are case-sensitive and must match in full. The last two are the bytes just outside the
// printable range, and a bare blank is refused because that key is spelled Space.
TEST(KeyNames, RefusesUnknownNames) {
  for (std::string_view name :
       {"", " ", "left", "ENTER", "F0", "F11", "KP", "KP10", "KPa", "ab", "\x7f", "\x1f"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseKeyName(name).has_value());
  }
}

TEST(KeyText, ViewHasTheBytesAndLength) {
  // The explicit length is needed because the text starts with a null byte, which would end a
  // plain literal at once. The second byte, 75, is the letter K.
  EXPECT_EQ(KeyText::Extended(75).View(), std::string_view("\0K", 2));
  EXPECT_EQ(KeyText::Char(13).View(), "\r");
  EXPECT_TRUE(KeyText{}.View().empty());
  // Both hold the byte P, but the extended form has a null in front.
  EXPECT_NE(KeyText::Char('P'), KeyText::Extended('P'));
}

TEST(Keyboard, KeysComeOutInOrderPressed) {
  Keyboard keyboard;
  EXPECT_TRUE(keyboard.ReadKey().Empty());
  keyboard.Press(Named(KeyKind::Left));
  keyboard.Press(Named(KeyKind::Enter));
  keyboard.Press(Char('x'));
  EXPECT_EQ(keyboard.Waiting(), 3u);
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Extended(scan::kLeft));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char(13));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('x'));
  EXPECT_TRUE(keyboard.ReadKey().Empty());
}

// Of the keys a to p, the last finds 15 waiting and is lost. Five reads leave 10 keys, so of the
// next six presses A to E fit. The queue then holds f to o followed by A to E.
TEST(Keyboard, SixteenthWaitingKeyIsDroppedAndOrderSurvivesWrapAround) {
  Keyboard keyboard;
  for (int i = 0; i < 16; ++i)
    keyboard.Press(Char(static_cast<char>('a' + i)));
  EXPECT_EQ(keyboard.Waiting(), Keyboard::kCapacity);
  EXPECT_EQ(keyboard.KeyDowns(), 16u);  // the lost key still went down
  // Read a few, refill past the end of the ring, then drain.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('a' + i));
  for (int i = 0; i < 6; ++i)
    keyboard.Press(Char(static_cast<char>('A' + i)));
  std::vector<std::uint8_t> drained;
  // An empty text is the sign that nothing is waiting, so it ends the loop.
  for (KeyText text = keyboard.ReadKey(); !text.Empty(); text = keyboard.ReadKey()) {
    ASSERT_EQ(text.length, 1);
    drained.push_back(text.bytes[0]);
  }
  std::vector<std::uint8_t> expected;
  for (int i = 5; i < 15; ++i)
    expected.push_back('a' + i);
  for (int i = 0; i < 5; ++i)
    expected.push_back('A' + i);  // 'F' found the buffer full
  EXPECT_EQ(drained, expected);
}

TEST(Keyboard, EveryPressIsAKeyDownReleasesAreNot) {
  Keyboard keyboard;
  keyboard.Press(Named(KeyKind::Shift));
  keyboard.Press(Named(KeyKind::Ctrl));
  keyboard.Release(Named(KeyKind::Shift));
  keyboard.Release(Char('q'));  // never held: nothing happens
  EXPECT_EQ(keyboard.KeyDowns(), 2u);
  EXPECT_EQ(keyboard.Waiting(), 0u);
  // NoteKeyDown counts without queuing and Enqueue queues without counting; the total goes from 2
  // to 3 and one text is waiting.
  keyboard.NoteKeyDown();
  keyboard.Enqueue(KeyText::Char(200));
  EXPECT_EQ(keyboard.KeyDowns(), 3u);
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char(200));
}

struct AltCase {
  std::vector<int> digits;
  std::optional<std::uint8_t> code;  // nothing queued when empty
};

// Digits add up as a decimal number taken modulo 256. A result of 0 queues nothing, which covers
// no digits at all, a lone 0, and 256. Leading zeros change nothing.
TEST(Keyboard, AltKeypadComposesOneCodeOnRelease) {
  const AltCase cases[] = {
      {{6, 5}, 65},
      {{0, 6, 5}, 65},
      {{3, 2, 1}, 65},  // 321 = 256 + 65
      {{2, 5, 0}, 250},
      {{2, 5, 1}, 251},
      {{1}, 1},
      {{0}, std::nullopt},
      {{}, std::nullopt},
      {{2, 5, 6}, std::nullopt},
      {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 255},  // 99999999999 mod 256, however long
  };
  for (const AltCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.digits));
    Keyboard keyboard;
    keyboard.Press(Named(KeyKind::Alt));
    EXPECT_TRUE(keyboard.AltHeld());
    for (int d : c.digits) {
      keyboard.Press(Keypad(d));
      keyboard.Release(Keypad(d));
    }
    EXPECT_EQ(keyboard.Waiting(), 0u);  // nothing until Alt goes up
    keyboard.Release(Named(KeyKind::Alt));
    EXPECT_FALSE(keyboard.AltHeld());
    if (c.code) {
      EXPECT_EQ(keyboard.ReadKey(), KeyText::Char(*c.code));
    }
    EXPECT_TRUE(keyboard.ReadKey().Empty());
    // One key-down for Alt and one for each digit; the composed code adds none.
    EXPECT_EQ(keyboard.KeyDowns(), 1 + c.digits.size());
  }
}

// Only keypad digits are held back by Alt. The 6 and 5 form code 65, the letter A, which is read
// after x and Left because it is queued at the release, although its first digit came before that.
TEST(Keyboard, OtherKeysKeepTheirTextsWhileAltIsHeld) {
  Keyboard keyboard;
  keyboard.Press(Keypad(4));  // no Alt: the digit character
  keyboard.Press(Named(KeyKind::Alt));
  keyboard.Press(Char('x'));
  keyboard.Press(Named(KeyKind::Left));
  keyboard.Press(Keypad(6));
  keyboard.Press(Named(KeyKind::Alt));  // Alt repeating does not restart the code
  keyboard.Press(Keypad(5));
  keyboard.Release(Named(KeyKind::Alt));
  keyboard.Release(Named(KeyKind::Alt));  // no longer held: nothing more
  // With Alt up again, the digit gives its own character at once.
  keyboard.Press(Keypad(5));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('4'));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('x'));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Extended(scan::kLeft));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('A'));
  EXPECT_EQ(keyboard.ReadKey(), KeyText::Char('5'));
  EXPECT_TRUE(keyboard.ReadKey().Empty());
}

}  // namespace
}  // namespace plonk
