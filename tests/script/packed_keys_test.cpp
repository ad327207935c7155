#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/packed_keys.hpp"
#include "script/script.hpp"

namespace plonk {
namespace {

using Type = ScriptEvent::Type;

// Every kind of key line, with steps across the packed number's byte boundaries (127, 128,
// 16383, 16384) and up to the largest period a script may hold.
const char* const kKeyLines =
    "0 key Space\n0 key a\n127 down Left\n255 up Left\n16638 alt 250\n33022 key KP7\n"
    "33022 down Alt\n33022 key KP0\n33022 up Alt\n1000000000 key F10\n1000000000 key ~\n"
    "1000000001 key Escape\n1000000000000 key Z\n";

TEST(PackedKeys, GiveBackTheKeyLinesAsTheyWereRead) {
  const Script script = ParseScript(kKeyLines);
  PackedKeys packed;
  for (const ScriptEvent& event : script.events)
    packed.Add(event);
  packed.Shrink();
  EXPECT_EQ(packed.Count(), script.events.size());
  EXPECT_LE(packed.Bytes(), 3 * script.events.size() + 16);  // the big step takes 6 bytes
  PackedKeys::Reader reader(packed);
  for (const ScriptEvent& want : script.events) {
    const ScriptEvent* got = reader.Peek();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->period, want.period) << want.line;
    EXPECT_EQ(got->type, want.type) << want.line;
    EXPECT_EQ(got->key, want.key) << want.line;
    EXPECT_EQ(got->code, want.code) << want.line;
    reader.Pop();
  }
  EXPECT_EQ(reader.Peek(), nullptr);
  reader.Pop();  // past the end stays there
  EXPECT_EQ(reader.Peek(), nullptr);
  EXPECT_EQ(PackedKeys::Reader(PackedKeys{}).Peek(), nullptr);
  ScriptEvent early;
  early.period = 5;
  EXPECT_THROW(packed.Add(early), std::invalid_argument);  // out of order
  ScriptEvent shot;
  shot.type = Type::Shot;
  EXPECT_THROW(PackedKeys{}.Add(shot), std::invalid_argument);
}

// Read with a callback, a script gives the same events, and the same errors, as read whole.
TEST(PackedKeys, ReadingLineByLineSeesWhatTheWholeReadingKeeps) {
  const std::string text =
      std::string("clock 10:00:00.00\n") + kKeyLines + "1000000000000 shot a\n";
  const Script whole = ParseScript(text);
  std::vector<ScriptEvent> seen;
  const Script settings = ParseScript(text, [&](const ScriptEvent& e) { seen.push_back(e); });
  EXPECT_TRUE(settings.events.empty());
  EXPECT_EQ(settings.startHundredths, whole.startHundredths);
  ASSERT_EQ(seen.size(), whole.events.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].line, whole.events[i].line);
    EXPECT_EQ(seen[i].type, whole.events[i].type);
    EXPECT_EQ(seen[i].name, whole.events[i].name);
  }
  const auto ignore = [](const ScriptEvent&) {};
  EXPECT_THROW(ParseScript("5 key a\nclock 10:00:00.00\n", ignore), ScriptError);
  EXPECT_THROW(ParseScript("5 key a\n4 key b\n", ignore), ScriptError);
}

}  // namespace
}  // namespace plonk
