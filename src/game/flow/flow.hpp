#pragma once

#include "game/game_state.hpp"

namespace plonk {

// Where the play loop hands control when it leaves.
enum class Flow { StartStage, ResumePlay };

// Stage caption, fresh stocks and level 1 set-up (up to the point where play resumes).
void StartStage(Game& g);
// Puts the playfield back on the screen (after the help screen it clears the help text first).
void ResumePlay(Game& g);
// Passes of ball step plus one key; returns when a stage must start (won, lost after "You
// died.", Backspace) or after the help screen, which must resume play.
Flow PlayLoop(Game& g);

// The title: instructions, tone pattern and colour cycle until a key, which is dropped.
void ShowTitle(Game& g);
// The help page over the playfield; waits for a key (left queued) and sets fromHelp.
void ShowHelp(Game& g);

}  // namespace plonk
