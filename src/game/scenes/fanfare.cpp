#include "game/scenes/scenes.hpp"
#include "platform/convert.hpp"

namespace plonk {
namespace {

struct Note {
  int frequency;  // 0 for the rest
  double ticks;
};

constexpr Note kFanfare[16] = {{150, 6}, {200, 1}, {300, 1}, {450, 1}, {600, 4}, {300, 4},
                               {350, 1}, {450, 1}, {550, 1}, {600, 5}, {450, 3}, {400, 2},
                               {0, 5},   {400, 4}, {350, 4}, {300, 4}};

}  // namespace

void PlayFanfare(Game& g) {
  // With the sound off every note is lifted above hearing and keeps its length.
  const double pitchOffset = g.state.soundOn == 0 ? 30000 : 0;
  for (const Note& note : kFanfare) {
    if (note.frequency == 0) {
      g.io.PlayTone(kSilentTone, note.ticks);  // the rest is silent either way
    } else {
      g.io.PlayTone(RoundToInteger(pitchOffset + note.frequency), note.ticks);
    }
  }
}

}  // namespace plonk
