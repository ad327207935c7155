/*
 * Plays the whole game on a virtual host with autoplay switched on, then checks the run by what it
 * leaves behind. Input and checkpoints are queued before the program starts, because the run goes
 * through to the end in one call. Checkpoints sample the state or the screen on the way, and the
 * recorded tones show which scenes were passed and when. The last test runs a script file twice
 * and compares the output files.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/game.hpp"
#include "game_fixture.hpp"
#include "prizes_support.hpp"
#include "replay/runner.hpp"
#include "script/script.hpp"

namespace plonk::testing {
namespace {

namespace fs = std::filesystem;

// The fanfare that closes each won stage, with the sound on: frequency and length in periods.
const std::vector<std::pair<int, int>> kFanfare = {
    {150, 198}, {200, 33},  {300, 33}, {450, 33}, {600, 132},   {300, 132}, {350, 33},  {450, 33},
    {550, 33},  {600, 165}, {450, 99}, {400, 66}, {30000, 165}, {400, 132}, {350, 132}, {300, 132}};

// Tries each start position and counts those where all sixteen notes follow one another unbroken.
// The bound adds to i rather than subtracting from the size, so a list shorter than the fanfare
// gives 0 instead of wrapping round.
int CountFanfares(const std::vector<ToneRecord>& tones) {
  int found = 0;
  for (std::size_t i = 0; i + kFanfare.size() <= tones.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kFanfare.size() && match; ++k) {
      match =
          tones[i + k].frequency == kFanfare[k].first && tones[i + k].length == kFanfare[k].second;
    }
    found += match ? 1 : 0;
  }
  return found;
}

class AutoplayGame : public GameFixture {
 protected:
  // Leaves the title at once and switches autoplay on during the first level.
  void ScriptAutoplay() {
    Press(1, Char(' '));
    Alt(3000, kAutoplayCode);
    Alt(3000, kAutoplayCode);
  }
};

TEST_F(AutoplayGame, PlaysEveryStageToTheChampionScreen) {
  ScriptAutoplay();
  // Samples of the state along the way: which stage and level the game is at.
  std::map<std::int64_t, std::pair<float, int>> seen;
  for (std::int64_t p = 2000; p < 400000; p += 500)
    host.AddCheckpoint(p);
  // Keyed by period, so the loop over the map below goes forward in time.
  host.SetCheckpointCallback([&](std::int64_t p) { seen[p] = {g.state.stage, g.state.level}; });

  ASSERT_EQ(Run([&] { StartProgram(g); }), End::ProgramEnded);
  EXPECT_EQ(g.state.autoplay, 1);
  EXPECT_EQ(g.state.stage, 5);

  // Every stage's four levels were played, in order.
  std::vector<std::pair<float, int>> order;
  for (const auto& [p, at] : seen) {
    // Repeated samples of one level collapse into one entry: (1,1), (1,1), (1,2) gives (1,1),
    // (1,2). A return to an earlier level would be added again and fail the comparison.
    if (at.second >= 1 && at.second <= 4 && (order.empty() || order.back() != at)) {
      order.push_back(at);
    }
  }
  std::vector<std::pair<float, int>> expected;
  for (int stage = 1; stage <= 4; ++stage) {
    for (int level = 1; level <= 4; ++level)
      expected.emplace_back(static_cast<float>(stage), level);
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(CountFanfares(Tones()), 4);
}

TEST_F(AutoplayGame, ChampionScreenTellsOfTheCheatAndEndsAfterFifteenSeconds) {
  ScriptAutoplay();
  ASSERT_EQ(Run([&] { StartProgram(g); }), End::ProgramEnded);
  const std::int64_t end = io.Now();
  const std::vector<ToneRecord> tones = Tones();

  // The last tones: the champion title's tune, the nickel line's tune, then a 15-second pause
  // (273 ticks) that nothing cuts short.
  ASSERT_GE(tones.size(), 16u);
  const ToneRecord& last = tones.back();
  EXPECT_EQ(last.frequency, 30000);
  EXPECT_EQ(last.length, 990);
  // The pause is counted in whole ticks of 32 periods, 273 * 32 = 8736, so a start inside a tick
  // may shift the difference by up to one tick either way.
  EXPECT_GE(end - last.queued, 273 * 32 - 32);
  EXPECT_LE(end - last.queued, 273 * 32 + 32);

  // Replay the same game and look at the screen a moment before the end.
  Keyboard keyboard2;
  VirtualHost host2{keyboard2};
  Platform io2{host2, keyboard2};
  Game g2{io2};
  host2.AddInput({1, InputEvent::Type::Press, Char(' '), 0});
  // Both entries must repeat ScriptAutoplay's periods exactly, or the second game would take
  // another course and end would no longer fit it.
  host2.AddInput({3000, InputEvent::Type::AltCode, {}, kAutoplayCode});
  host2.AddInput({3000, InputEvent::Type::AltCode, {}, kAutoplayCode});
  host2.AddCheckpoint(end - 100);
  Screen shown;
  // The screen is copied before the throw, which unwinds out of StartProgram. The last tone is
  // over 8000 periods old by then, so both games have the same number of tones.
  host2.SetCheckpointCallback([&](std::int64_t) {
    shown = io2.GetScreen();
    throw RunStopped{end - 100};
  });
  EXPECT_THROW(StartProgram(g2), RunStopped);
  EXPECT_EQ(host2.Tones().size(), tones.size()) << "the replay is not the same game";

  EXPECT_TRUE(TextAt(shown, 1, 1, "     YOU ARE THE ULTIMATE CHAMPION ", 2));
  EXPECT_TRUE(TextAt(shown, 1, 36, "    ", 14));
  EXPECT_TRUE(TextAt(shown, 3, 1, "...NOT! Try to beat it without cheating!", 10));
  EXPECT_TRUE(TextAt(shown, 5, 1, "Except for this cheat: hold down ALT    ", 8));
  EXPECT_TRUE(TextAt(shown, 6, 1, "   key and type 2 5 1 for faster Paddle.", 8));
  EXPECT_TRUE(TextAt(shown, 12, 1, "Tell Quil you won...                    ", 9));
  EXPECT_TRUE(TextAt(shown, 13, 1, "         and he might give you a nickel!", 9));
}

// Gives an empty string when the file can't be opened, so callers have to check for that.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AutoplayReplay, SameScriptGivesByteIdenticalOutputs) {
  const Script script = ParseScript(Slurp(fs::path(PLONK_SCRIPTS_DIR) / "autoplay_game.txt"));
  const fs::path base =
      fs::temp_directory_path() / ("plonk-autoplay-" + std::to_string(::getpid()));
  std::vector<ReplayResult> results;
  for (const char* run : {"a", "b"}) {
    // Clears what an earlier run may have left, so that the comparison sees new files only.
    fs::remove_all(base / run);
    fs::create_directories(base / run);
    results.push_back(RunReplay(script, base / run));
  }
  ASSERT_EQ(results[0].end, ReplayResult::End::Ended);
  EXPECT_EQ(Summary(results[0]), "ended at " + std::to_string(results[0].period));
  EXPECT_EQ(results[1].period, results[0].period);
  for (const char* file : {"tones.txt", "sound.wav", "level1.png", "level1.json"}) {
    const std::string a = Slurp(base / "a" / file);
    // Without this check, a file absent from both runs would count as identical.
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_TRUE(a == Slurp(base / "b" / file)) << file << " differs between the two runs";
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace plonk::testing
