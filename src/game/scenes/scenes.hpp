#pragma once

#include "game/game_state.hpp"

namespace plonk {

// Level 3 won: the warp icon jumps to the field, the last-level message, a wait, the zoom.
void AnnounceLastLevel(Game& g);
// Level 4 won: the icon jump and the zoom.
void CelebrateStage(Game& g);
// The two lines of the win message (told apart by autoplay).
void ShowWinMessage(Game& g);
// The sixteen-note fanfare (lifted out of hearing with the sound off).
void PlayFanfare(Game& g);
// The last screen of a run; ends the program.
[[noreturn]] void ShowChampion(Game& g);

}  // namespace plonk
