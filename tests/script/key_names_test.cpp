#include <gtest/gtest.h>

#include <string>

#include "script/key_names.hpp"

namespace plonk {
namespace {

// Every key a host can make reads back from its name; the keys no name stands for are exactly
// '#' (a comment) and the characters outside printable ASCII.
TEST(KeyNames, EveryNamedKeyReadsBackAndOnlyHashAndUnprintablesHaveNoName) {
  int named = 0;
  for (int kind = 0; kind <= static_cast<int>(KeyKind::Keypad); ++kind) {
    for (int ch = -128; ch < 128; ++ch) {
      const Key key{static_cast<KeyKind>(kind), static_cast<char>(ch)};
      const bool meaningful = key.kind == KeyKind::Char     ? true
                              : key.kind == KeyKind::Keypad ? ch >= 0 && ch <= 9
                                                            : ch == 0;
      if (!meaningful) continue;
      const auto name = KeyName(key);
      if (key.kind == KeyKind::Char && (ch < 33 || ch > 126 || ch == '#')) {
        EXPECT_FALSE(name.has_value()) << "character " << ch;
        continue;
      }
      ASSERT_TRUE(name.has_value()) << "kind " << kind << " ch " << ch;
      EXPECT_EQ(ParseKeyName(*name), key) << *name;
      ++named;
    }
  }
  EXPECT_EQ(named, 93 + 10 + 28);  // printable but '#', the keypad digits, the named keys
}

}  // namespace
}  // namespace plonk
