#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "script/script.hpp"

namespace plonk {

// The seconds a clip lasts when the settings do not say.
inline constexpr int kDefaultClipSeconds = 30;

// Renders the last seconds of a game, up to period last, as a video with its sound: the game
// is run again headless from the recording's text (its clock and key lines; anything else in
// it is left out) and filmed from max(0, last - seconds) on, into file. A recording that ended
// through EndProgram at last holds the frames before it. Throws OutputError or ScriptError
// with the reason.
void RenderClip(std::string_view text, std::int64_t last, int seconds,
                const std::filesystem::path& file);
// The same from a script read already (a recording being watched).
void RenderClip(const Script& recorded, std::int64_t last, int seconds,
                const std::filesystem::path& file);

// plonk-YYYYMMDD-HHMMSS.mp4 for the local time when, in folder; "-2", "-3", ... after the time
// when such a file is there already.
std::filesystem::path ClipPath(const std::filesystem::path& folder, std::time_t when);

}  // namespace plonk
