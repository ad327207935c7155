/*
 * Feeds script texts to ParseScript and checks the events and settings it returns, or the line and
 * exact wording of the ScriptError it throws. Good scripts are compared field by field, with
 * EndPeriod giving the period where the run would end. Bad ones sit in a table with one case per
 * fault, and the last test uses binary and oversized input to check that messages stay short and
 * printable. The texts are handed over in memory, so no files are involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/script.hpp"

namespace plonk {
namespace {

using Type = ScriptEvent::Type;

TEST(ReplayScript, ReadsEveryKindOfLine) {
  const Script script = ParseScript(
      "# a comment line\n"
      "\n"
      "clock 23:59:58.75   # trailing comment\n"
      "sound 44100\n"
      "0 key Space\n"
      "\t5\tdown   Left\n"
      "5 up Left\n"
      "9 alt 250\n"
      "12 key a\n"
      "12 key A\n"
      "13 down KP7\n"
      "13 key Shift\n"
      "20 shot title-1_x\n"
      "20 state T2\n"
      "20 film clip-1\n"
      "21 cut clip-1\n"
      "018446744 stop\n"
      "1000000000000 key F10");  // the largest period a script may name
  // Hundredths of a second since midnight: 23:59:58 is 86398 seconds, so the value is 8639875.
  EXPECT_EQ(script.startHundredths, ((23 * 60 + 59) * 60 + 58) * 100 + 75);
  ASSERT_TRUE(script.soundRate.has_value());
  EXPECT_EQ(*script.soundRate, 44100);
  ASSERT_EQ(script.events.size(), 14u);

  const auto& e = script.events;
  EXPECT_EQ(e[0].type, Type::Key);
  EXPECT_EQ(e[0].key, (Key{KeyKind::Space, 0}));
  EXPECT_EQ(e[0].line, 5);
  EXPECT_EQ(e[1].type, Type::Down);
  EXPECT_EQ(e[1].period, 5);
  EXPECT_EQ(e[1].key, (Key{KeyKind::Left, 0}));
  EXPECT_EQ(e[2].type, Type::Up);
  EXPECT_EQ(e[3].type, Type::Alt);
  EXPECT_EQ(e[3].code, 250);
  EXPECT_EQ(e[4].key, (Key{KeyKind::Char, 'a'}));
  EXPECT_EQ(e[5].key, (Key{KeyKind::Char, 'A'}));
  EXPECT_EQ(e[6].key, (Key{KeyKind::Keypad, 7}));
  EXPECT_EQ(e[7].key, (Key{KeyKind::Shift, 0}));
  EXPECT_EQ(e[8].type, Type::Shot);
  EXPECT_EQ(e[8].name, "title-1_x");
  EXPECT_EQ(e[9].type, Type::State);
  EXPECT_EQ(e[9].name, "T2");
  EXPECT_EQ(e[10].type, Type::Film);
  EXPECT_EQ(e[10].name, "clip-1");
  EXPECT_EQ(e[11].type, Type::Cut);
  EXPECT_EQ(e[11].name, "clip-1");
  EXPECT_EQ(e[11].period, 21);
  EXPECT_EQ(e[12].type, Type::Stop);
  // The leading zero in the script has no meaning: the number is read as decimal.
  EXPECT_EQ(e[12].period, 18446744);
  EXPECT_EQ(e[13].period, 1000000000000);
  EXPECT_EQ(e[13].line, 18);
  // The key after the stop is kept as an event but doesn't move the end.
  EXPECT_EQ(EndPeriod(script), 18446744);
}

TEST(ReplayScript, DefaultsAndEndPeriod) {
  const Script empty = ParseScript("");
  // Noon: 12 * 3600 * 100 hundredths.
  EXPECT_EQ(empty.startHundredths, 4320000);
  EXPECT_FALSE(empty.soundRate.has_value());
  EXPECT_TRUE(empty.events.empty());
  EXPECT_EQ(EndPeriod(empty), 0);

  EXPECT_EQ(EndPeriod(ParseScript("# only comments\n  \n")), 0);
  EXPECT_EQ(EndPeriod(ParseScript("3 key a\n40 shot x\n40 key b\n")), 40);
  // The first stop decides, even with a shot and a second stop after it; without a stop it is the
  // last event, of whatever type, as the cut below shows.
  EXPECT_EQ(EndPeriod(ParseScript("3 key a\n10 stop\n40 shot x\n50 stop\n")), 10);
  EXPECT_EQ(EndPeriod(ParseScript("3 film a\n60 cut a\n")), 60);
  EXPECT_EQ(ParseScript("clock 00:00:00.00\n").startHundredths, 0);
  // The carriage return belongs to the line ending and must not become part of the rate.
  EXPECT_EQ(ParseScript("sound 8000\r\n1 stop\r\n").soundRate, 8000);
  // Saved by Notepad: a byte-order mark before the first line.
  EXPECT_EQ(ParseScript("\xEF\xBB\xBF"
                        "clock 00:00:00.00\r\n")
                .startHundredths,
            0);
  EXPECT_EQ(ParseScript("sound 192000\n").soundRate, 192000);
}

struct BadScript {
  const char* text;
  std::int64_t line;
  const char* message;  // the whole message after "script line N: "
};

class ReplayScriptErrors : public ::testing::TestWithParam<BadScript> {};

// The message is compared whole, so a change of wording in the parser needs the same change in the
// table. An exception of another type isn't caught here and fails the test as well.
TEST_P(ReplayScriptErrors, NameTheLineAndTheFault) {
  const BadScript& bad = GetParam();
  try {
    ParseScript(bad.text);
    FAIL() << "accepted: " << bad.text;
  } catch (const ScriptError& error) {
    EXPECT_EQ(error.Line(), bad.line);
    EXPECT_EQ(std::string(error.what()),
              "script line " + std::to_string(bad.line) + ": " + bad.message);
  }
}

// Rules the cases pin down: periods may repeat but not go back, and within one period the order of
// lines counts, so a cut placed before its film is refused. Clock and sound may each appear once,
// before any event. Films and videos share one set of running names, which is why a video can't
// take the name of a running film, while a shot's name can't be cut. Key names and film names are
// case-sensitive. Bytes outside ASCII are shown as \x escapes in the message.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplayScriptErrors,
    ::testing::Values(
        BadScript{"0 key a\n\n7 jump\n", 3, "unknown event \"jump\""},
        BadScript{"10 key a\n5 key b\n", 2, "period 5 is before the previous line's 10"},
        BadScript{"-5 key a\n", 1, "bad period \"-5\" (a whole number, 0 or more)"},
        BadScript{"+5 key a\n", 1, "bad period \"+5\" (a whole number, 0 or more)"},
        BadScript{"5x key a\n", 1, "bad period \"5x\" (a whole number, 0 or more)"},
        BadScript{"1.5 key a\n", 1, "bad period \"1.5\" (a whole number, 0 or more)"},
        // Past what the clocks that map periods to time can hold, and past 64 bits.
        BadScript{"1000000000001 stop\n", 1,
                  "period \"1000000000001\" is too large (at most 1000000000000)"},
        BadScript{"9223372036854775808 stop\n", 1,
                  "period \"9223372036854775808\" is too large (at most 1000000000000)"},
        BadScript{"99999999999999999999999 stop\n", 1,
                  "period \"99999999999999999999999\" is too large (at most 1000000000000)"},
        BadScript{"key a\n", 1, "missing period before \"key\""},
        BadScript{"hello\n", 1, "expected a period, clock or sound, found \"hello\""},
        BadScript{"4\n", 1, "missing event after period 4"},
        BadScript{"4 key\n", 1, "missing key name"},
        BadScript{"4 key Foo\n", 1, "unknown key \"Foo\""},
        BadScript{"4 down ab\n", 1, "unknown key \"ab\""},
        BadScript{"4 up left\n", 1, "unknown key \"left\""},
        BadScript{"4 key a b\n", 1, "extra field \"b\""},
        BadScript{"4 stop now\n", 1, "extra field \"now\""},
        BadScript{"4 alt 0\n", 1, "bad alt code \"0\" (1 to 255)"},
        BadScript{"4 alt 256\n", 1, "bad alt code \"256\" (1 to 255)"},
        BadScript{"4 alt -1\n", 1, "bad alt code \"-1\" (1 to 255)"},
        BadScript{"4 alt\n", 1, "missing code after alt"},
        BadScript{"4 shot a.b\n", 1, "bad shot name \"a.b\" (letters, digits, '-' and '_')"},
        BadScript{"4 shot ../x\n", 1, "bad shot name \"../x\" (letters, digits, '-' and '_')"},
        BadScript{"4 state \xc3\xa9t\xc3\xa9\n", 1,
                  "bad state name \"\\xc3\\xa9t\\xc3\\xa9\" (letters, digits, '-' and '_')"},
        BadScript{"4 shot\n", 1, "missing shot name"},
        BadScript{"4 film\n", 1, "missing film name"}, BadScript{"4 cut\n", 1, "missing cut name"},
        BadScript{"4 film a/b\n", 1, "bad film name \"a/b\" (letters, digits, '-' and '_')"},
        BadScript{"4 cut a b\n", 1, "extra field \"b\""},
        BadScript{"4 cut a\n", 1, "cut of film or video \"a\", which is not running"},
        BadScript{"1 film a\n2 film b\n3 film a\n", 3,
                  "film \"a\" is already running (since line 1)"},
        BadScript{"1 film a\n2 cut a\n3 cut a\n", 3,
                  "cut of film or video \"a\", which is not running"},
        BadScript{"5 cut a\n5 film a\n", 1, "cut of film or video \"a\", which is not running"},
        BadScript{"1 film a\n2 cut A\n", 2, "cut of film or video \"A\", which is not running"},
        BadScript{"1 shot a\n2 cut a\n", 2, "cut of film or video \"a\", which is not running"},
        BadScript{"4 video\n", 1, "missing video name"},
        BadScript{"4 video a.mp4\n", 1, "bad video name \"a.mp4\" (letters, digits, '-' and '_')"},
        BadScript{"1 video a\n3 video a\n", 2, "video \"a\" is already running (since line 1)"},
        BadScript{"1 film a\n2 video a\n", 2,
                  "video \"a\" is already running as a film (since line 1)"},
        BadScript{"1 video a\n2 film a\n", 2,
                  "film \"a\" is already running as a video (since line 1)"},
        BadScript{"video a\n", 1, "missing period before \"video\""},
        BadScript{"clock 12:00:00.00\nclock 13:00:00.00\n", 2, "second clock line"},
        BadScript{"0 key a\nclock 12:00:00.00\n", 2, "clock after an event"},
        BadScript{"sound 8000\nsound 8000\n", 2, "second sound line"},
        BadScript{"1 stop\nsound 8000\n", 2, "sound after an event"},
        BadScript{"clock 24:00:00.00\n", 1,
                  "bad clock \"24:00:00.00\" (HH:MM:SS.cc, hours 00 to 23)"},
        BadScript{"clock 12:60:00.00\n", 1,
                  "bad clock \"12:60:00.00\" (HH:MM:SS.cc, hours 00 to 23)"},
        BadScript{"clock 12:00:60.00\n", 1,
                  "bad clock \"12:00:60.00\" (HH:MM:SS.cc, hours 00 to 23)"},
        BadScript{"clock 1:00:00.00\n", 1,
                  "bad clock \"1:00:00.00\" (HH:MM:SS.cc, hours 00 to 23)"},
        BadScript{"clock 12:00:00\n", 1, "bad clock \"12:00:00\" (HH:MM:SS.cc, hours 00 to 23)"},
        BadScript{"clock\n", 1, "missing time after clock (HH:MM:SS.cc)"},
        BadScript{"sound 7999\n", 1, "bad sound rate \"7999\" (8000 to 192000)"},
        BadScript{"sound 192001\n", 1, "bad sound rate \"192001\" (8000 to 192000)"},
        BadScript{"sound 44.1k\n", 1, "bad sound rate \"44.1k\" (8000 to 192000)"}));

// A cut frees the name at once, so "a" can be filmed again in the same period 10 as long as the
// cut's line comes first. The second film of "b" is never cut, which is no fault.
TEST(ReplayScript, FilmsOverlapAndANameCanBeFilmedAgainOnceCut) {
  const Script script =
      ParseScript("0 film a\n0 film b\n10 cut a\n10 film a\n10 cut b\n20 film b\n30 cut a\n");
  ASSERT_EQ(script.events.size(), 7u);
  EXPECT_EQ(script.events[3].type, Type::Film);
  EXPECT_EQ(script.events[6].type, Type::Cut);
}

// The name "a" goes from video to film and back to video, each time after a cut. Video "c" and the
// last "a" are still running at the end of the script, which is accepted.
TEST(ReplayScript, VideosRunBesideFilmsAndACutEndsEither) {
  const Script script = ParseScript(
      "0 video a\n0 film b\n5 video c\n10 cut b\n10 cut a\n10 film a\n20 cut a\n20 video a\n");
  ASSERT_EQ(script.events.size(), 8u);
  EXPECT_EQ(script.events[0].type, Type::Video);
  EXPECT_EQ(script.events[0].name, "a");
  EXPECT_EQ(script.events[2].period, 5);
  EXPECT_EQ(script.events[5].type, Type::Film);
  EXPECT_EQ(script.events[7].type, Type::Video);
}

TEST(ReplayScript, JunkIsABadLineNeverACrash) {
  // NUL bytes, control bytes, quotes and a huge line: one readable line naming the fault.
  const std::string nul("0 key a\n1 k\0y a\n", 16);
  try {
    ParseScript(nul);
    FAIL();
  } catch (const ScriptError& error) {
    EXPECT_STREQ(error.what(), "script line 2: unknown event \"k\\x00y\"");
  }

  // The x's alone are allowed in a name; the quote after them makes it bad, so the whole megabyte
  // has to be scanned. The message quotes the first 40 characters and then "...".
  const std::string huge = "1 shot " + std::string(1 << 20, 'x') + "\"\n";
  try {
    ParseScript(huge);
    FAIL();
  } catch (const ScriptError& error) {
    const std::string what = error.what();
    EXPECT_EQ(what, "script line 1: bad shot name \"" + std::string(40, 'x') +
                        "...\" (letters, digits, '-' and '_')");
  }

  // The factor is odd, so each run of 256 bytes holds every byte value once, and the input is the
  // same in every run.
  std::string binary;
  for (int i = 0; i < 4096; ++i)
    binary += static_cast<char>((i * 7919) & 0xff);
  EXPECT_THROW(ParseScript(binary), ScriptError);
  // A prefix that parses without error passes too; what is checked is that any message is a single
  // line of printable ASCII.
  for (std::size_t cut = 1; cut < 300; cut += 7) {
    try {
      ParseScript(binary.substr(0, cut));
    } catch (const ScriptError& error) {
      const std::string what = error.what();
      EXPECT_EQ(what.find('\n'), std::string::npos);
      // Holds whether char is signed or not: a byte of 0x80 or more is either negative and fails
      // the first comparison, or fails the second.
      for (char c : what)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << what;
    }
  }
}

}  // namespace
}  // namespace plonk
